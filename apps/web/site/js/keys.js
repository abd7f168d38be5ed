// The keyboard of the page as the PC keyboard the programs know: a browser
// KeyboardEvent becomes a PC (set 1) scan code and the character it typed,
// the same events as the desktop's SDL backend gives.
//
//   VardanKeys.press(event)   -> {scan, character, counts} or null
//   VardanKeys.release(event) -> {scan} or null
//
// `counts`: a press that is a key of its own (it types something, or it is
// no Shift, Ctrl, Alt or lock key) - one line of a key file. Shared by every
// page that runs a program (the game, the demos, a network client).
(function (global) {
  'use strict';

  const scanCodes = (() => {
    const t = Object.create(null);
    const letters = [0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C];
    for (let i = 0; i < 26; i++) t['Key' + String.fromCharCode(65 + i)] = letters[i];
    for (let i = 1; i <= 9; i++) t['Digit' + i] = 0x01 + i;
    t.Digit0 = 0x0B;
    Object.assign(t, {
      Enter: 0x1C, Escape: 0x01, Backspace: 0x0E, Tab: 0x0F, Space: 0x39, Minus: 0x0C, Equal: 0x0D,
      BracketLeft: 0x1A, BracketRight: 0x1B, Backslash: 0x2B, IntlHash: 0x2B, Semicolon: 0x27,
      Quote: 0x28, Backquote: 0x29, Comma: 0x33, Period: 0x34, Slash: 0x35, IntlBackslash: 0x56,
      CapsLock: 0x3A, F11: 0x57, F12: 0x58, ScrollLock: 0x46, Insert: 0x52, Home: 0x47, PageUp: 0x49,
      Delete: 0x53, End: 0x4F, PageDown: 0x51, ArrowRight: 0x4D, ArrowLeft: 0x4B, ArrowDown: 0x50,
      ArrowUp: 0x48, NumLock: 0x45, NumpadDivide: 0x35, NumpadMultiply: 0x37, NumpadSubtract: 0x4A,
      NumpadAdd: 0x4E, NumpadEnter: 0x1C, NumpadDecimal: 0x53, ControlLeft: 0x1D, ShiftLeft: 0x2A,
      AltLeft: 0x38, ControlRight: 0x1D, ShiftRight: 0x36, AltRight: 0x38,
    });
    for (let i = 1; i <= 10; i++) t['F' + i] = 0x3A + i;
    const keypad = [0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49];  // 0..9
    for (let i = 0; i <= 9; i++) t['Numpad' + i] = keypad[i];
    return t;
  })();

  const modifiers = new Set(['ControlLeft', 'ControlRight', 'ShiftLeft', 'ShiftRight', 'AltLeft',
                             'AltRight', 'CapsLock', 'NumLock', 'ScrollLock']);

  // Keys that type the same whatever the layout and the lock keys say.
  // Keypad digits are digits whatever NumLock says: players steer with them.
  function fixedCharacter(code) {
    switch (code) {
      case 'Enter': case 'NumpadEnter': return 13;
      case 'Escape': return 27;
      case 'Backspace': return 8;
      case 'Tab': return 9;
      case 'NumpadDecimal': return 46;
      default:
        if (/^Numpad[0-9]$/.test(code)) return code.charCodeAt(6);
        return -1;
    }
  }

  // Keys whose character is the one the layout types (Shift, Caps Lock).
  function typesText(code) {
    return /^(Key[A-Z]|Digit[0-9])$/.test(code) || code === 'Space' || code === 'IntlBackslash' ||
      ['Minus', 'Equal', 'BracketLeft', 'BracketRight', 'Backslash', 'IntlHash', 'Semicolon', 'Quote',
       'Backquote', 'Comma', 'Period', 'Slash', 'NumpadDivide', 'NumpadMultiply', 'NumpadSubtract',
       'NumpadAdd'].includes(code);
  }

  function press(event) {
    const scan = scanCodes[event.code] || 0;
    if (scan === 0) return null;
    if (modifiers.has(event.code)) return event.repeat ? null : { scan, character: 0, counts: false };
    const fixed = fixedCharacter(event.code);
    if (fixed >= 0) return { scan, character: fixed, counts: true };
    let character = 0;
    if (typesText(event.code)) {
      // Ctrl with Alt is AltGr on some systems: that types text.
      const ctrl = event.ctrlKey && !event.altKey;
      const alt = event.altKey && !event.ctrlKey;
      if (ctrl) {
        if (/^Key[A-Z]$/.test(event.code)) character = event.code.charCodeAt(3) - 64;  // Ctrl + letter
      } else if (!alt && event.key.length === 1) {
        const c = event.key.charCodeAt(0);
        // The programs' character set is ASCII: other characters type nothing.
        if (c >= 0x20 && c <= 0x7E) character = c;
      }
      if (!ctrl && !alt && character === 0) return null;  // a dead key, a character beyond ASCII
    }
    return { scan, character, counts: true };
  }

  function release(event) {
    const scan = scanCodes[event.code] || 0;
    return scan === 0 ? null : { scan };
  }

  global.VardanKeys = { press, release, scanCodes };
})(window);
