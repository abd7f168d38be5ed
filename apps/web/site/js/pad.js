// The keys on the screen, for a phone or a tablet: every key the game uses,
// each tap the very key a keyboard gives (the same browser key event goes
// through VardanKeys), so that a game played by taps is the game of the same
// keys typed. The map's keys are one tap away: the cursor pad (the keypad
// digits), the arrows that send troops, + and -, the commands, Enter, Esc and
// Space; the rest (the capitals that sell, the digits of the top row, the
// page keys of the help) on a second layer behind "123".
//
// And the device's own keyboard, for the scenario prompt: a hidden text
// field whose typing becomes keys of the same kind.
//
//   const pad = VardanPad.create({left, right, onKey(event, pressed)});
//   pad.textInput(on)    // the program waits for a typed line (or no more)
//
// `event` is what a KeyboardEvent of the key would carry (code, key and the
// modifiers) for VardanKeys.press/release.
(function (global) {
  'use strict';

  // [label, code, key]; a key of its own character by default.
  const digit = (d) => [d, 'Numpad' + d, d];
  const letter = (c) => [c, 'Key' + c.toUpperCase(), c];
  const top = (d) => [d, 'Digit' + d, d];
  const cursorBlock = [
    digit('7'), digit('8'), digit('9'),
    digit('4'), digit('5'), digit('6'),
    digit('1'), digit('2'), digit('3'),
    ['-', 'NumpadSubtract', '-'], ['\u2191', 'ArrowUp', 'ArrowUp'], ['+', 'NumpadAdd', '+'],
    ['\u2190', 'ArrowLeft', 'ArrowLeft'], ['\u2193', 'ArrowDown', 'ArrowDown'], ['\u2192', 'ArrowRight', 'ArrowRight'],
    ['Esc', 'Escape', 'Escape'], ['Space', 'Space', ' '], ['\u23ce', 'Enter', 'Enter'],
  ];
  const commandLayer = [
    ...'fcumanitsdhg'.split('').map(letter),
    letter('E'), letter('Q'), letter('y'), ['\u232b', 'Backspace', 'Backspace'],
    ['\u2328', null, 'keyboard'], ['123', null, 'layer', 3],
  ];
  const moreLayer = [
    ...'FCUMANTqbe'.split('').map(letter),
    ['PgUp', 'PageUp', 'PageUp'], ['PgDn', 'PageDown', 'PageDown'],
    ...'12345678'.split('').map(top),
    top('9'), top('0'), ['\u232b', 'Backspace', 'Backspace'], ['abc', null, 'layer'],
  ];

  // The browser key event of a key of the pad.
  const keyEvent = (code, key, shift) =>
    ({ code, key, shiftKey: !!shift, ctrlKey: false, altKey: false, metaKey: false, repeat: false });

  // The key of the US layout that types character c (the device keyboard's text).
  const punctuation = { ' ': ['Space'], '-': ['Minus'], _: ['Minus', 1], '=': ['Equal'], '+': ['Equal', 1],
    '[': ['BracketLeft'], '{': ['BracketLeft', 1], ']': ['BracketRight'], '}': ['BracketRight', 1],
    '\\': ['Backslash'], '|': ['Backslash', 1], ';': ['Semicolon'], ':': ['Semicolon', 1], "'": ['Quote'],
    '"': ['Quote', 1], '`': ['Backquote'], '~': ['Backquote', 1], ',': ['Comma'], '<': ['Comma', 1],
    '.': ['Period'], '>': ['Period', 1], '/': ['Slash'], '?': ['Slash', 1], '!': ['Digit1', 1],
    '@': ['Digit2', 1], '#': ['Digit3', 1], $: ['Digit4', 1], '%': ['Digit5', 1], '^': ['Digit6', 1],
    '&': ['Digit7', 1], '*': ['Digit8', 1], '(': ['Digit9', 1], ')': ['Digit0', 1] };
  function characterEvent(c) {
    if (/^[a-z]$/.test(c)) return keyEvent('Key' + c.toUpperCase(), c, false);
    if (/^[A-Z]$/.test(c)) return keyEvent('Key' + c, c, true);
    if (/^[0-9]$/.test(c)) return keyEvent('Digit' + c, c, false);
    const p = punctuation[c];
    return p ? keyEvent(p[0], c, p[1]) : null;
  }

  function create({ left, right, onKey }) {
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'text-catcher';
    input.setAttribute('autocomplete', 'off');
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('spellcheck', 'false');
    input.setAttribute('aria-label', 'Typed text for the game');
    input.dataset.gameKeys = '1';
    document.body.appendChild(input);
    let wantsText = false;

    const tap = (event) => { onKey(event, true); onKey(event, false); };
    // A device keyboard types text, not keys (its key events say
    // "Unidentified"): each character becomes the key that types it, once
    // a word being composed is done.
    let composing = false;
    function typed() {
      const text = input.value;
      input.value = '';
      for (const c of text) {
        const k = characterEvent(c);
        if (k) tap(k);
      }
    }
    input.addEventListener('beforeinput', (e) => {
      if (e.inputType === 'deleteContentBackward') {
        e.preventDefault();
        tap(keyEvent('Backspace', 'Backspace'));
      } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
        e.preventDefault();
        tap(keyEvent('Enter', 'Enter'));
      }
    });
    input.addEventListener('compositionstart', () => { composing = true; });
    input.addEventListener('compositionend', () => { composing = false; typed(); });
    input.addEventListener('input', () => { if (!composing) typed(); });

    function openKeyboard() {
      input.value = '';
      input.focus({ preventScroll: true });
    }

    function build(block, keys, columns) {
      block.textContent = '';
      block.style.setProperty('--columns', String(columns));
      for (const [label, code, key, span] of keys) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = label;
        b.dataset.key = key;
        if (code) b.dataset.code = code;
        if (span) b.style.gridColumn = 'span ' + span;
        if (/^Numpad[1-9]$/.test(code || '')) b.className = 'cursor';
        else if (label.length > 3) b.className = 'word';
        block.appendChild(b);
      }
    }

    function layer(which) {
      build(right, which === 'more' ? moreLayer : commandLayer, 4);
      right.dataset.layer = which;
    }

    // Keys go down on the touch and up when it ends, as a finger on a
    // keyboard (the demos look at held keys).
    function attachBlock(block) {
      const held = new Map();
      block.addEventListener('pointerdown', (e) => {
        const b = e.target.closest('button');
        if (!b || !block.contains(b)) return;
        e.preventDefault();
        if (!b.dataset.code) {
          if (b.dataset.key === 'layer') layer(right.dataset.layer === 'more' ? 'commands' : 'more');
          else if (b.dataset.key === 'keyboard') openKeyboard();
          return;
        }
        const event = keyEvent(b.dataset.code, b.dataset.key, /^[A-Z]$/.test(b.dataset.key));
        held.set(e.pointerId, event);
        b.classList.add('down');
        b.setPointerCapture?.(e.pointerId);
        onKey(event, true);
      });
      const up = (e) => {
        const event = held.get(e.pointerId);
        if (!event) return;
        held.delete(e.pointerId);
        for (const b of block.querySelectorAll('button.down')) b.classList.remove('down');
        onKey(event, false);
      };
      block.addEventListener('pointerup', up);
      block.addEventListener('pointercancel', up);
      // The layer key opens on the touch, so the click that follows must not
      // reach the new key under the finger; nor must a long press select.
      block.addEventListener('click', (e) => e.preventDefault());
      block.addEventListener('contextmenu', (e) => e.preventDefault());
    }

    build(left, cursorBlock, 3);
    layer('commands');
    attachBlock(left);
    attachBlock(right);

    return {
      textInput(on) {
        wantsText = on;
        if (on) openKeyboard();
        else if (document.activeElement === input) input.blur();
      },
      get wantsText() { return wantsText; },
      input,
      layer,
    };
  }

  global.VardanPad = { create, characterEvent, keyEvent };
})(window);
