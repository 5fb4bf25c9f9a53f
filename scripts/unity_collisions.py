#!/usr/bin/env python3
"""Lists the sources that cannot share a unity batch with the other files of their target.

A unity build compiles a target's sources in batches, one file including the others, so two
files of one target that define the same file-local name (in an anonymous namespace, as a
static function or variable, or as a macro) no longer compile, or worse, one file's call
quietly reaches the other's overload. This reads the layer graph a configured build writes
(<build>/layers.json: every target and its files) and prints, per target, each file that
defines a local name an earlier file of the target already defines, so that it is compiled
on its own.

    python3 scripts/unity_collisions.py build-tests/layers.json            # the report
    python3 scripts/unity_collisions.py build-tests/layers.json --cmake    # the list for cmake/kestrove_unity.cmake

The reading is lexical (it does not preprocess), so it errs on the side of listing a file.
"""
import re, sys, json, os
def strip(src):
    # remove comments, strings, char literals, preprocessor lines (keep #define names apart)
    out=[];i=0;n=len(src)
    defines=[]
    lines=src.split('\n')
    keep=[]
    for l in lines:
        s=l.strip()
        m=re.match(r'#\s*define\s+(\w+)',s)
        if m: defines.append(m.group(1))
        m=re.match(r'#\s*undef\s+(\w+)',s)
        if m and m.group(1) in defines: defines.remove(m.group(1))
        keep.append('' if s.startswith('#') else l)
    src='\n'.join(keep)
    src=re.sub(r'R"(\w*)\((.|\n)*?\)\1"','""',src)
    src=re.sub(r'//[^\n]*','',src)
    src=re.sub(r'/\*.*?\*/','',src,flags=re.S)
    src=re.sub(r'"(\\.|[^"\\\n])*"','""',src)
    src=re.sub(r"'(\\.|[^'\\\n])*'","''",src)
    return src,defines
KW=set('if for while switch return sizeof alignof decltype static_cast reinterpret_cast const_cast dynamic_cast catch new delete operator throw noexcept requires co_await co_return co_yield case default'.split())
def names(path):
    src,defs=strip(open(path,errors='replace').read())
    res=set(('#'+d) for d in defs)
    # walk braces, tracking namespace stack
    stack=[]  # entries: ('ns',name) or ('other',)
    i=0; tokstart=0
    pending=None
    stmt_start=0
    for m in re.finditer(r'[{};]',src):
        c=m.group(0); pos=m.start()
        stmt=src[stmt_start:pos]
        stmt_start=pos+1
        inanon = all(e[0]=='ns' for e in stack) and any(e[1]=='' for e in stack)
        atfile = all(e[0]=='ns' for e in stack)
        scope='::'.join(e[1] for e in stack if e[1])
        if c=='{':
            mm=re.search(r'\bnamespace\s*([\w:]*)\s*$',stmt)
            if mm and not re.search(r'\busing\s+namespace',stmt):
                stack.append(('ns',mm.group(1))); continue
            if re.search(r'extern\s*""\s*$',stmt):
                stack.append(('ns','')) if False else stack.append(('ns','<extern>')); continue
            if atfile:
                decl(stmt,inanon,scope,res,brace=True)
            stack.append(('other',''))
        elif c=='}':
            if stack: stack.pop()
        else:
            if atfile: decl(stmt,inanon,scope,res,brace=False)
    return res
def decl(stmt,inanon,scope,res,brace):
    s=' '.join(stmt.split())
    if not s: return
    s=re.sub(r'^(template\s*<[^{;]*?>\s*)','',s)
    m=re.match(r'using\s+namespace\s+([\w:]+)',s)
    if m: res.add('using:'+scope+':'+m.group(1)); return
    isstatic=bool(re.match(r'(inline\s+|constexpr\s+)*static\b',s))
    if not (inanon or isstatic): return
    m=re.match(r'(?:typedef\b.*\b(\w+)$)|(?:using\s+(\w+)\s*=)|(?:(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\b(?!\s*[*&]))',s)
    if m:
        nm=next(g for g in m.groups() if g)
        if nm not in KW: res.add(scope+'::'+nm)
        return
    # function: name( ... ) before brace
    if brace:
        m=re.match(r'([^()=]*?)\b(~?\w+)\s*\(',s)
        if m and m.group(2) not in KW and not re.search(r'\b(struct|class)\b',m.group(1)) and m.group(1).strip():
            res.add(scope+'::'+m.group(2)+'()'); return
        m=re.search(r'\b(\w+)\s*(\[[^\]]*\])*\s*=\s*$',s)
        if m: res.add(scope+'::'+m.group(1))
        m=re.search(r'\b(\w+)\s*(\[[^\]]*\])*\s*$',s)
        if m and m.group(1) not in KW and '(' not in s: res.add(scope+'::'+m.group(1))
        return
    # variable: last identifier before = or ; or (
    m=re.match(r'[^=(]*?\b(\w+)\s*(\[[^\]]*\])*\s*(=|$|\{|\()',s)
    if m and m.group(1) not in KW and len(s.split())>=2:
        if '(' in s and '=' not in s.split('(')[0]:
            m2=re.match(r'([^()=]*?)\b(\w+)\s*\(',s)
            if m2: res.add(scope+'::'+m2.group(2)+'()'); return
        res.add(scope+'::'+m.group(1))
NOISE=re.compile(r'::(void|static_assert|Q[A-Z]\w*|Q_\w+)\(\)$')
def collisions(layers, root):
    out=[]
    for tgt,info in layers.items():
        files=sorted(f for f in info['files'] if f.endswith('.cpp'))
        seen={}
        for f in files:
            ns={x for x in names(f) if not x.startswith('using:') and not NOISE.search(x)}
            clash=sorted(x for x in ns if x in seen)
            if clash:
                out.append((tgt, os.path.relpath(f, root), clash, os.path.relpath(seen[clash[0]], root)))
            else:
                for x in ns: seen.setdefault(x,f)
    return out
if __name__=='__main__':
    root=os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layers=json.load(open(sys.argv[1]))
    # The runner's libraries are not layers of the graph: their folders are their targets.
    def glob(d, rec, skip=()):
        res=[]
        for dp,dn,fn in os.walk(os.path.join(root,d)):
            res+= [os.path.join(dp,f) for f in fn if f.endswith('.cpp') and f not in skip]
            if not rec: break
        return [f for f in res if all(s not in f for s in ('/plugins/cloud/',))] if d!='runner/plugins/cloud' else res
    layers['runner_cloud']={'files':glob('runner/plugins/cloud',True)}
    layers['runner_core']={'files':glob('runner',False,('main.cpp',))+glob('runner/plugins',True)+glob('runner/linux',True)}
    # Test programs the graph leaves out (the runner's, the cloud client's): one per folder.
    for dp,dn,fn in os.walk(os.path.join(root,'tests')):
        name='tests_'+os.path.relpath(dp,os.path.join(root,'tests')).replace('/','_')
        if name not in layers and any(f.endswith('_test.cpp') for f in fn):
            layers[name]={'files':[os.path.join(dp,f) for f in fn if f.endswith('.cpp')]}
    found=collisions(layers, root)
    if '--cmake' in sys.argv:
        for tgt in sorted({t for t,_,_,_ in found}):
            print('  # '+tgt)
            for t,f,_,_ in found:
                if t==tgt: print('  '+f)
    else:
        for t,f,clash,first in found:
            print(f'{t}: {f} repeats {", ".join(c.split("::")[-1] for c in clash[:4])} of {first}')
        print(f'{len(found)} files', file=sys.stderr)
