#!/usr/bin/env python3
"""apps/web/wait_paths.py on a small module: which functions it finds on the
paths to a wait, and that its check fails when one of them is not
instrumented.  python3 tests/web/wait_paths_test.py (needs wasm-as)."""
import os
import subprocess
import sys
import tempfile

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
tool = os.path.join(root, 'apps', 'web', 'wait_paths.py')

# The glue: "w" hands the control over (as an EM_ASYNC_JS does), "s" returns
# at once, "iv"/"ii" are the exceptions' invokes.
GLUE = '''var asmLibraryArg={"w":__asyncjs__web_wait,"s":web_now,"iv":invoke_vi,"ii":invoke_ii};
function __asyncjs__web_wait(ms){return Asyncify.handleAsync(async()=>{await Module.host.wait(ms)})}
function web_now(){return performance.now()}
function invoke_vi(index,a1){var sp=stackSave();try{dynCall_vi(index,a1)}catch(e){stackRestore(sp)}}
function invoke_ii(index,a1){var sp=stackSave();try{return dynCall_ii(index,a1)}catch(e){stackRestore(sp)}}
'''

# (function, whether it can be on the stack during a wait, body)
FUNCTIONS = [
    ('waits', True, '(param i32) (call $wait (local.get 0))'),
    ('callsWaits', True, '(param i32) (call $waits (local.get 0))'),
    ('leaf', False, '(param i32) (drop (call $now))'),
    ('leafInt', False, '(param i32) (result i32) (local.get 0)'),
    ('waitsInt', True, '(param i32) (result i32) (call $waits (local.get 0)) (local.get 0)'),
    # an indirect call of a type some waiting table function has
    ('indirectWaits', True, '(param i32) (call_indirect (type $v) (i32.const 0) (local.get 0))'),
    # an indirect call of a type no waiting table function has
    ('indirectOther', False, '(param i32) (drop (call_indirect (type $ff) (f32.const 0) (local.get 0)))'),
    # invokes of known functions: only the one that waits
    ('invokeLeaf', False, '(param i32) (call $invoke_vi (i32.const 2) (local.get 0))'),
    ('invokeWaits', True, '(param i32) (call $invoke_vi (i32.const 1) (local.get 0))'),
    # an invoke of an unknown function of a type some waiting function has
    ('invokeAny', True, '(param i32) (drop (call $invoke_ii (local.get 0) (local.get 0)))'),
    ('floatLeaf', False, '(param f32) (result f32) (local.get 0)'),
]


def module(instrumented):
    funcs = []
    for name, _, body in FUNCTIONS:
        reads = '(drop (global.get $state))' if name in instrumented else ''
        # the body's result comes last: the state is read before it
        params, _, rest = body.partition(') ')
        head = params + ')'
        if rest.startswith('(result'):
            result, _, rest = rest.partition(') ')
            head += ' ' + result + ')'
        funcs.append('(func $%s %s %s %s)' % (name, head, reads, rest))
    return '''(module
  (type $v (func (param i32)))
  (type $ii (func (param i32) (result i32)))
  (type $ff (func (param f32) (result f32)))
  (import "a" "w" (func $wait (param i32)))
  (import "a" "s" (func $now (result f64)))
  (import "a" "iv" (func $invoke_vi (param i32 i32)))
  (import "a" "ii" (func $invoke_ii (param i32 i32) (result i32)))
  (global $state (mut i32) (i32.const 0))
  (table 8 8 funcref)
  (elem (i32.const 1) $waits $leaf $waitsInt $leafInt $floatLeaf)
  %s
  (func $asyncify_start_unwind (param i32) (global.set $state (i32.const 1)))
  (export "asyncify_start_unwind" (func $asyncify_start_unwind))
)''' % '\n  '.join(funcs)


def build(dir, instrumented):
    wat, wasm, js = (os.path.join(dir, 'm.' + x) for x in ('wat', 'wasm', 'js'))
    with open(wat, 'w') as f:
        f.write(module(instrumented))
    with open(js, 'w') as f:
        f.write(GLUE)
    subprocess.run(['wasm-as', '-g', wat, '-o', wasm], check=True)
    return wasm, js


# Names as the lists write them (Emscripten reads a '.' there as a blank).
PATTERNS = [
    ('Console::waitKey()', 'Console::waitKey()'),
    ('std::__2::ios_base::~ios_base().1', 'std::__2::ios_base::~ios_base()*'),
    ('__cxx_global_array_dtor.1.1', '__cxx_global_array_dtor*'),
    ('format(char const*, ...)', 'format(char const*, *)'),
]


def main():
    failures = []
    sys.path.insert(0, os.path.dirname(tool))
    import wait_paths
    for name, expected in PATTERNS:
        if wait_paths.pattern(name) != expected:
            failures.append('pattern of %s: %s, expected %s' % (name, wait_paths.pattern(name), expected))
    expected = {name for name, waits, _ in FUNCTIONS if waits}
    with tempfile.TemporaryDirectory() as dir:
        wasm, js = build(dir, expected)
        out = os.path.join(dir, 'list')
        subprocess.run([sys.executable, tool, 'list', wasm, js, out], check=True)
        got = set(open(out).read().split())
        for name in sorted(got ^ expected):
            failures.append('%s: %s' % (name, 'listed, reaches no wait' if name in got else 'reaches a wait, not listed'))

        ok = subprocess.run([sys.executable, tool, 'check', wasm, js], capture_output=True, text=True)
        if ok.returncode != 0:
            failures.append('check fails on a module instrumented as listed: ' + ok.stderr)
        # One function on a path to a wait left out: the check names it.
        wasm, js = build(dir, expected - {'invokeAny'})
        bad = subprocess.run([sys.executable, tool, 'check', wasm, js], capture_output=True, text=True)
        if bad.returncode != 1 or 'invokeAny' not in bad.stderr:
            failures.append('check passes with invokeAny not instrumented: %d %s' % (bad.returncode, bad.stderr))
    for f in failures:
        print('FAIL ' + f)
    print('wait_paths_test: %s' % ('ok' if not failures else '%d failures' % len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
