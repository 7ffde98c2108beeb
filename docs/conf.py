# Sphinx configuration of the user guide: Markdown pages through myst-parser,
# the Python API through autodoc and napoleon (Google-style docstrings).
# scripts/docs.sh builds it; the docs_build test builds it with -W.
project = "Quentra"
copyright = "Quentra developers"
author = "Quentra developers"

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon"]
source_suffix = {".md": "markdown", ".rst": "restructuredtext"}
root_doc = "index"

# The manual pages are troff and the examples programs; a build run by hand
# inside docs/ must not become pages either.
exclude_patterns = ["man", "examples", "_build"]

# Anchors for the guide's links to sections of another page.
myst_heading_anchors = 3

napoleon_google_docstring = True
napoleon_numpy_docstring = False
# Attributes sections as fields of their class, so that autodoc does not
# describe each attribute a second time.
napoleon_use_ivar = True
autodoc_member_order = "bysource"

html_theme = "alabaster"
html_title = "Quentra user guide"

