// The game folder in the browser: Emscripten's IndexedDB file system mounted
// at /game, the program's working directory. At every start it receives each
// shipped file (packed with the page at /shipped) that is missing, as
// vardan-play does, and never replaces one that is there. The game's own
// saves reach IndexedDB before it goes on (its fsync waits for the flush).
//
// The page's panel: download any file, upload files, reset to the shipped
// files (after a confirmation).
(function (global) {
  'use strict';

  const folder = '/game';
  let module = null;
  let ready = false;

  function fs() { return module.FS; }

  function isFile(path) {
    try { return fs().isFile(fs().stat(path).mode); } catch (e) { return false; }
  }

  function names(dir) {
    return fs().readdir(dir).filter((n) => n !== '.' && n !== '..' && !n.startsWith('.') && isFile(dir + '/' + n));
  }

  function flush() {
    return new Promise((resolve) => fs().syncfs(false, (err) => {
      if (err) console.warn('game folder: could not write to IndexedDB:', err);
      resolve(!err);
    }));
  }

  // Copies the shipped files that are missing; how many it copied.
  function seed() {
    let copied = 0;
    for (const name of names('/shipped')) {
      const target = folder + '/' + name;
      if (fs().analyzePath(target).exists) continue;
      copied++;
      // Beside the target first, then into place: never a half-copied file
      // under the real name.
      const temp = folder + '/.' + name + '.seed';
      fs().writeFile(temp, fs().readFile('/shipped/' + name));
      fs().rename(temp, target);
      // A shipped file is not new: dated an hour back, as a copy that keeps
      // its file's time would be. The game trusts a profile it has read only
      // once both its times are two seconds old (an edit within a coarse
      // timestamp's step could hide otherwise), and would read a fresh copy
      // again at every turn of a game started at once.
      const old = Date.now() - 3600 * 1000;
      fs().utime(target, old, old);
    }
    return copied;
  }

  function attach(m) {
    module = m;
    m.preRun.push(() => {
      fs().mkdir(folder);
      fs().mount(fs().filesystems.IDBFS, {}, folder);
      m.addRunDependency('game-folder');
      fs().syncfs(true, (err) => {
        if (err) {
          console.warn('game folder: IndexedDB not available:', err);
          const note = document.getElementById('folder-note');
          if (note) note.textContent = 'This browser keeps no files for this page: saves will fail.';
        }
        m.removeRunDependency('game-folder');
      });
    });
    const previous = m.onRuntimeInitialized;
    m.onRuntimeInitialized = () => {
      const copied = seed();
      fs().chdir(folder);
      ready = true;
      // The copies reach IndexedDB when the page is next idle (at the
      // latest in five seconds), not during the first moments of a game
      // that runs without waiting: they are only the shipped files again,
      // which the next start would copy anew, and every save of the game
      // takes the whole folder there before it goes on.
      if (copied) {
        const idle = global.requestIdleCallback || ((f) => setTimeout(f, 0));
        idle(() => flush(), { timeout: 5000 });
      }
      refresh();
      if (previous) previous();
    };
    const panel = document.getElementById('files');
    if (panel) {
      panel.addEventListener('toggle', refresh);
      document.getElementById('upload').addEventListener('change', (e) => upload(e.target));
      document.getElementById('reset').addEventListener('click', reset);
    }
  }

  function list() { return ready ? names(folder).sort() : []; }

  function read(name) { return fs().readFile(folder + '/' + name); }

  function refresh() {
    const ul = document.getElementById('file-list');
    if (!ul || !ready) return;
    ul.textContent = '';
    for (const name of list()) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#';
      a.textContent = name;
      a.title = 'Download ' + name;
      a.addEventListener('click', (e) => {
        e.preventDefault();
        VardanPage.download(new Blob([read(name)], { type: 'application/octet-stream' }), name);
      });
      li.appendChild(a);
      li.append(' ' + fs().stat(folder + '/' + name).size + ' bytes');
      ul.appendChild(li);
    }
  }

  // A plain file name of the folder: no folders, nothing hidden.
  function plainName(name) {
    return name && !name.includes('/') && !name.includes('\\') && !name.startsWith('.') && name.length <= 255;
  }

  async function upload(input) {
    if (!ready) return;
    for (const file of Array.from(input.files || [])) {
      const name = file.name;
      if (!plainName(name)) {
        alert('Not a plain file name: ' + name);
        continue;
      }
      const target = folder + '/' + name;
      if (fs().analyzePath(target).exists && !confirm(name + ' is already in the game folder. Replace it?')) continue;
      const bytes = new Uint8Array(await file.arrayBuffer());
      const temp = folder + '/.' + name + '.upload';
      fs().writeFile(temp, bytes);
      fs().rename(temp, target);
    }
    input.value = '';
    await flush();
    refresh();
  }

  async function reset() {
    if (!ready) return;
    if (!confirm('Put back the shipped files? Every save, your best results and every file you ' +
                 'uploaded or changed will be deleted.')) return;
    for (const name of fs().readdir(folder)) {
      if (name !== '.' && name !== '..' && isFile(folder + '/' + name)) fs().unlink(folder + '/' + name);
    }
    seed();
    await flush();
    global.location.reload();
  }

  global.VardanFiles = { attach, list, read, flush, refresh, upload };
})(window);
