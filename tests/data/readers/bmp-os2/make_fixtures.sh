#!/usr/bin/env bash
# Writes the OS/2 1.x BMPs the picture reader's tests compare with their
# sources: three small PPM pictures of our own (2, 9 and up to 42 colours),
# and each written by ImageMagick's convert (Debian's imagemagick package) as
# BMP2, the 12-byte header with 3-byte palette entries, at the fewest bits a
# pixel its colours need (1, 4, 8) and once as 24-bit. Run by hand; the
# files are kept beside this script.
set -euo pipefail
cd "$(dirname "$0")"
convert=${CONVERT:-convert}
python3 - <<'PY'
def ppm(name, w, h, colour):
    pixels = b"".join(bytes(colour(x, y)) for y in range(h) for x in range(w))
    with open(name, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h) + pixels)

ppm("two.ppm", 9, 3, lambda x, y: (255, 255, 255) if (x + y) % 3 == 0 else (0, 0, 0))
ppm("nine.ppm", 5, 3, lambda x, y: ((x * 50) & 255, (y * 90) & 255, ((x + y) * 30) & 255))
ppm("many.ppm", 7, 6, lambda x, y: ((x * 37 + y * 11) & 255, (y * 41) & 255, (x * 19 + y * 7) & 255))
PY
"$convert" two.ppm -type Palette BMP2:two_pal1.bmp
"$convert" nine.ppm -type Palette BMP2:nine_pal4.bmp
"$convert" many.ppm -type Palette BMP2:many_pal8.bmp
"$convert" many.ppm -type TrueColor BMP2:many_rgb24.bmp
