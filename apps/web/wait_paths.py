#!/usr/bin/env python3
"""Which functions of a browser program can be on the stack while it waits.

    wait_paths.py list  WASM JS LIST     the functions, one a line, into
                                         LIST: the program's Asyncify list
    wait_paths.py check WASM JS          the built program: every one of them
                                         is instrumented (exit status 1 when
                                         one is not)

A wait hands the browser the control by unwinding the stack (Asyncify), so
every function that can be on the stack then must be instrumented to unwind
and rewind; instrumenting every function that makes an indirect call, as
Asyncify does by default, costs speed on every path that never waits.

WASM is the program's module, JS its Emscripten glue. A wait is an import
whose JavaScript hands the control over (`Asyncify.handleSleep` or
`Asyncify.handleAsync`: every EM_ASYNC_JS, the C library's fsync, ...), read
from the glue, so a new wait is found wherever it is written. A function can
be on the stack during a wait when it calls, directly or through others, an
import that waits: by a direct call; by an indirect call, which can reach any
function of the table with the call's type (a call of another type traps);
or through an `invoke_*` import of the exceptions' glue, which calls a table
function of the signature its name gives. `list` reads a module linked
without Binaryen's optimiser and with the functions' names; `check` reads
the finished module (optimised, names stripped) and finds the instrumented
functions by their reads of Asyncify's state.

Needs wasm-dis (Binaryen, which Emscripten uses itself).
"""
import os
import re
import shutil
import subprocess
import sys

WASM_TYPE = {'v': None, 'i': 'i32', 'j': 'i64', 'f': 'f32', 'd': 'f64'}


def disassemble(wasm):
    tool = shutil.which('wasm-dis')
    if not tool:
        sys.exit('wait_paths: wasm-dis (Binaryen) is missing')
    return subprocess.run([tool, wasm], check=True, capture_output=True, text=True).stdout


def js_bodies(js, name):
    """The text of the JavaScript function `name` in the glue ('' if none)."""
    m = re.search(r'function %s\(' % re.escape(name), js)
    if not m:
        return ''
    i = js.index('{', m.end())
    depth = 0
    for j in range(i, len(js)):
        if js[j] == '{':
            depth += 1
        elif js[j] == '}':
            depth -= 1
            if depth == 0:
                return js[i:j + 1]
    return js[i:]


class Module:
    def __init__(self, text, js):
        # What the glue gives each import: {"K":__asyncjs__web_wait_key, ...}.
        m = re.search(r'var asmLibraryArg=\{(.*?)\};', js, re.S) or \
            re.search(r'var asmLibraryArg\s*=\s*\{(.*?)\};', js, re.S)
        if not m:
            sys.exit('wait_paths: no import object in the glue')
        given = dict(re.findall(r'"?([\w$]+)"?\s*:\s*([\w$]+)', m.group(1)))
        # JS name -> export name (the finished glue minifies export names).
        self.exported = {js_name: export for js_name, export in
                         re.findall(r'var (\w+)=Module\["\w+"\]=function\(\)\{return\(\w+=Module\["\w+"\]=Module\["asm"\]\["([\w$]+)"\]\)', js)}

        self.types = {}    # type name -> (params, result)
        for name, params, result in re.findall(
                r'^ \(type (\$\S+) \(func((?: \(param[^)]*\))*)((?: \(result[^)]*\))?)\)\)', text, re.M):
            self.types[name] = (tuple(re.findall(r'[if](?:32|64)|v128', params)),
                                (re.findall(r'[if](?:32|64)|v128', result) or [None])[0])

        self.waits = set()     # import function names that hand the control over
        self.invokes = {}      # import function name -> signature its name gives
        self.unknown = []
        for module, base, fname in re.findall(r'^ \(import "([^"]*)" "([^"]*)" \(func (\$[^\s)]+)', text, re.M):
            js_name = given.get(base, base)
            body = js_bodies(js, js_name)
            if 'Asyncify.handleSleep' in body or 'Asyncify.handleAsync' in body:
                self.waits.add(fname)
            inv = re.fullmatch(r'invoke_([vijfd])([ijfd]*)', js_name)
            if inv:
                self.invokes[fname] = (tuple(WASM_TYPE[c] for c in inv.group(2)), WASM_TYPE[inv.group(1)])

        # Functions: name -> (signature, body).
        self.functions = {}
        heads = list(re.finditer(r'^ \(func (\$[^\s)]+)([^\n]*)', text, re.M))
        for k, h in enumerate(heads):
            end = heads[k + 1].start() if k + 1 < len(heads) else len(text)
            head = h.group(2)
            t = re.match(r' \(type (\$\S+)\)', head)
            if t and t.group(1) in self.types:
                sig = self.types[t.group(1)]
            else:
                params = tuple(re.findall(r'\(param (?:\$\S+ )?([^)]*)\)', head))
                params = tuple(p for group in params for p in group.split())
                result = re.findall(r'\(result ([^)]*)\)', head)
                sig = (params, result[0] if result else None)
            self.functions[h.group(1)] = (sig, text[h.end():end])

        self.table = {}    # table index -> function
        for offset, names in re.findall(r'^ \(elem \(i32\.const (\d+)\)((?: \$[^\s)]+)*)', text, re.M):
            for k, f in enumerate(re.findall(r'\$[^\s)]+', names)):
                self.table[int(offset) + k] = f

        self.exports = dict(re.findall(r'^ \(export "([^"]*)" \(func (\$\S+)\)\)', text, re.M))

    def may_wait(self):
        """The functions that can be on the stack during a wait."""
        calls, indirect = {}, {}
        for f, (_, body) in self.functions.items():
            calls[f] = set()
            indirect[f] = {self.types.get(t) for t in re.findall(r'\(call_indirect (?:\$\S+ )?\(type (\$\S+)\)', body)}
            for callee, index in re.findall(r'\(call (\$[^\s)]+)(?:\s*\(i32\.const (\d+)\))?', body):
                if callee not in self.invokes:
                    calls[f].add(callee)
                elif index and int(index) in self.table:
                    calls[f].add(self.table[int(index)])  # an invoke of a known function
                else:
                    indirect[f].add(self.invokes[callee])
        in_table = set(self.table.values())
        waiting = set()
        waiting_signatures = set()
        changed = True
        while changed:
            changed = False
            for f in self.functions:
                if f in waiting:
                    continue
                if calls[f] & (self.waits | waiting) or indirect[f] & waiting_signatures:
                    waiting.add(f)
                    changed = True
                    if f in in_table:
                        waiting_signatures.add(self.functions[f][0])
        return waiting

    def state_global(self):
        """Asyncify's state: the global its start_unwind sets to 1."""
        export = self.exported.get('_asyncify_start_unwind', 'asyncify_start_unwind')
        f = self.exports.get(export)
        if not f:
            return None
        m = re.search(r'\(global\.set (\$\S+)\s*\(i32\.const 1\)', self.functions[f][1])
        return m.group(1) if m else None


def readable(name):
    """A name as the module's name section has it: wasm-dis escapes bytes as \\hh."""
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name[1:])


def pattern(name):
    """A name as Asyncify's lists take it. Emscripten reads a '.' there as a
    blank, so the names' own dots are written as the lists' wildcard: a
    variadic "f(char const*, ...)" as "f(char const*, *)", and a second
    function of a name, "f().1" (Binaryen numbers the copies), as "f()*",
    which takes in the first too (a star followed by more text after a whole
    name makes Binaryen's matcher fail)."""
    name = re.sub(r'(?:\.\d+)+$', '*', name)
    return re.sub(r'\.+', '*', name)


def main():
    if not ((len(sys.argv) == 5 and sys.argv[1] == 'list') or (len(sys.argv) == 4 and sys.argv[1] == 'check')):
        sys.exit(__doc__)
    mode, wasm, js_file = sys.argv[1:4]
    with open(js_file, encoding='utf-8') as f:
        js = f.read()
    m = Module(disassemble(wasm), js)
    if not m.waits:
        sys.exit('wait_paths: %s: no import waits (is it built with Asyncify?)' % wasm)
    waiting = m.may_wait()
    if mode == 'list':
        with open(sys.argv[4] + '.tmp', 'w', encoding='utf-8') as out:
            for f in sorted({pattern(readable(f)) for f in waiting}):
                out.write(f + '\n')
        os.replace(sys.argv[4] + '.tmp', sys.argv[4])
        return
    state = m.state_global()
    if not state:
        sys.exit('wait_paths: %s: no Asyncify state found' % wasm)
    missing = sorted(f for f in waiting if 'global.get %s)' % state not in m.functions[f][1])
    if missing:
        print('wait_paths: %s: %d functions can be on the stack during a wait but are not instrumented '
              '(is the program\'s Asyncify list derived from this build?):' % (wasm, len(missing)), file=sys.stderr)
        for f in missing[:20]:
            print('  ' + readable(f), file=sys.stderr)
        sys.exit(1)
    instrumented = sum(1 for _, body in m.functions.values() if 'global.get %s)' % state in body)
    print('wait_paths: %s: the %d functions that can be on the stack during a wait are instrumented '
          '(%d of %d functions in all)' % (wasm, len(waiting), instrumented, len(m.functions)))


if __name__ == '__main__':
    main()
