#!/bin/sh
# Checks the metadata fixtures with an independent XML parser. The written_*.xml files were produced by
# the metadata writer (CR LF lines, tabs) and are compared byte for byte by the tests.
set -e
cd "$(dirname "$0")"
xmllint --noout foreign_ixml.xml written_notes_take.xml written_full.xml
echo "fixtures are well-formed"
