# Writes the site's service worker (sw.js) from sw.js.in: the name and SHA-256
# of every file of the site, and the version they make together. Run after
# every build of the site:
#   cmake -DSITE=DIR -DTEMPLATE=sw.js.in -P service_worker.cmake
# Precompressed copies (.gz, .br) are the server's business, not the site's.
file(GLOB_RECURSE names RELATIVE "${SITE}" "${SITE}/*")
list(FILTER names EXCLUDE REGEX "(^sw\\.js$|\\.gz$|\\.br$|(^|/)\\.)")
list(SORT names)
set(SITE_FILES "")
set(all "")
foreach(name ${names})
  file(SHA256 "${SITE}/${name}" sha)
  string(APPEND SITE_FILES "  '${name}': '${sha}',\n")
  string(APPEND all "${name} ${sha}\n")
endforeach()
string(SHA256 SITE_VERSION "${all}")
string(SUBSTRING "${SITE_VERSION}" 0 16 SITE_VERSION)
# configure_file leaves an unchanged sw.js as it is.
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
