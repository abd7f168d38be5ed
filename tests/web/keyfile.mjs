// Key files as vardan-replay reads them (one key a line; \r \e \b \s \\ \xHH;
// `repeat N KEY`; `type TEXT`; # comments), and the browser key that types
// each key.
const blank = (c) => c === ' ' || c === '\t';
const trim = (s) => s.replace(/^[ \t]+|[ \t]+$/g, '');

function unescape(s) {
  let out = '';
  for (let i = 0; i < s.length; i++) {
    if (s[i] !== '\\') { out += s[i]; continue; }
    const c = s[++i];
    if (c === 'r') out += '\r';
    else if (c === 'e') out += '\x1b';
    else if (c === 'b') out += '\b';
    else if (c === 's') out += ' ';
    else if (c === '\\') out += '\\';
    else if (c === 'x') { out += String.fromCharCode(parseInt(s.substr(i + 1, 2), 16)); i += 2; }
    else throw new Error('unknown escape \\' + c);
  }
  return out;
}

export function parseKeys(text) {
  const keys = [];
  for (let line of text.split('\n')) {
    if (line.endsWith('\r')) line = line.slice(0, -1);
    line = trim(line);
    if (!line || line[0] === '#') continue;
    if (line.startsWith('repeat') && blank(line[6] || '')) {
      const m = /^(\d+)[ \t]+(.*)$/.exec(trim(line.slice(6)));
      if (!m) throw new Error('bad repeat: ' + line);
      for (let i = 0; i < +m[1]; i++) keys.push(unescape(trim(m[2])));
    } else if (line.startsWith('click') && blank(line[5] || '')) {
      // As clickKey(x, y): two NULs, then "x,y".
      const m = /^(\d+)[ \t]+(\d+)$/.exec(trim(line.slice(5)));
      if (!m) throw new Error('bad click: ' + line);
      keys.push(`\0\0${+m[1]},${+m[2]}`);
    } else if (line.startsWith('type') && blank(line[4] || '')) {
      for (const c of unescape(trim(line.slice(5)))) keys.push(c);
    } else {
      keys.push(unescape(line));
    }
  }
  return keys;
}

const extended = { H: 'ArrowUp', P: 'ArrowDown', K: 'ArrowLeft', M: 'ArrowRight', I: 'PageUp',
                   Q: 'PageDown', G: 'Home', O: 'End', R: 'Insert', S: 'Delete' };
const named = { '\r': 'Enter', '\x1b': 'Escape', '\b': 'Backspace', ' ': 'Space', '\t': 'Tab' };

// The name playwright's keyboard.press() takes for a key of a key file.
export function browserKey(key) {
  if (key.length === 2 && key[0] === '\0') {
    const name = extended[key[1]];
    if (!name) throw new Error('no browser key for scan code ' + key.charCodeAt(1));
    return name;
  }
  if (named[key]) return named[key];
  const c = key.charCodeAt(0);
  if (c >= 1 && c <= 26) return 'Control+Key' + String.fromCharCode(64 + c);
  if (c >= 0x21 && c <= 0x7e) return key;
  throw new Error('no browser key for character ' + c);
}
