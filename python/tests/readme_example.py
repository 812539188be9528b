"""Runs the Python example of the README (the first ```python block after
"## Python") with the hgfilter package the interpreter imports, from the
source tree given as the only argument, and says which package it used."""
import os
import re
import sys

source = sys.argv[1]
with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
    readme = f.read()
section = readme[readme.index("\n## Python"):]
example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
os.chdir(source)
exec(compile(example, "README.md", "exec"), {})
import hgfilter  # noqa: E402  (the one the example imported)
print("README example ran with", os.path.dirname(hgfilter.__file__))
