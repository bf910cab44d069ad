#!/bin/sh
# Makes the encoding fixtures from one UTF-8 text; run in this folder. The documents differ only in the
# declared encoding and the bytes; a reader must report the same events for all of them.
set -e
doc() {
    printf '<?xml version="1.0" encoding="%s"?>\n' "$1"
    printf '<!-- Grüße, café -->\n'
    printf '<größe einheit="µm" name="Ærø">\n'
    printf '  <teil nr="1">naïve façade ½ ©</teil>\n'
    printf '  <leer/>\n'
    printf '  text &amp; &#233; &lt;ende&gt;\n'
    printf '</größe>\n'
}
doc UTF-8 > encoding-utf8.xml
doc ISO-8859-1 | iconv -f UTF-8 -t ISO-8859-1 > encoding-latin1.xml
{ printf '\377\376'; doc UTF-16 | iconv -f UTF-8 -t UTF-16LE; } > encoding-utf16le.xml
{ printf '\376\377'; doc UTF-16 | iconv -f UTF-8 -t UTF-16BE; } > encoding-utf16be.xml
