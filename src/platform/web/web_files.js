// File system calls the browser build needs beyond Emscripten's own.
mergeInto(LibraryManager.library, {
  // Saving never replaces a file: the finished temporary is linked to its
  // name, which fails when the name is taken, and then removed. The browser's
  // file system has no hard links; a copy made only when the name is free
  // does the same here, where nothing else runs in between.
  __syscall_linkat__deps: ['$FS', '$SYSCALLS'],
  __syscall_linkat__nothrow: true,
  __syscall_linkat__proxy: false,
  __syscall_linkat: function(olddirfd, oldpath, newdirfd, newpath, flags) {
    try {
      oldpath = SYSCALLS.calculateAt(olddirfd, SYSCALLS.getStr(oldpath));
      newpath = SYSCALLS.calculateAt(newdirfd, SYSCALLS.getStr(newpath));
      var data = FS.readFile(oldpath);
      var stream = FS.open(newpath, {{{ cDefine('O_WRONLY') | cDefine('O_CREAT') | cDefine('O_EXCL') }}}, 438);
      try {
        FS.write(stream, data, 0, data.length, 0);
      } finally {
        FS.close(stream);
      }
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
});
