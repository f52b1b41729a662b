#!/usr/bin/env bash
# Makes the PNG fixtures with two other writers, Pillow and ImageMagick, and beside
# each one NAME.rgb.txt: "W H" then the expected 8-bit R, G, B of every pixel in
# hex, row-major from the top row, taken from the PNG's own samples as Pillow or
# ImageMagick decode them (alpha dropped, 16-bit samples scaled by rounding
# v * 255 / 65535). Run it here; the tests only read the results.
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import random
from PIL import Image

random.seed(20261222)
w, h = 11, 7

def noise(n, top):
    return [random.randrange(top) for _ in range(n)]

def save_reference(name, width, height, rgb):
    with open(name + ".rgb.txt", "w") as f:
        f.write(f"{width} {height}\n" + "".join(f"{v:02x}" for v in rgb) + "\n")

# RGBA: the colours as stored, whatever the alpha.
rgba = Image.new("RGBA", (w, h))
rgba.putdata([tuple(noise(4, 256)) for _ in range(w * h)])
rgba.save("pillow_rgba.png")
save_reference("pillow_rgba", w, h, [c for p in Image.open("pillow_rgba.png").getdata() for c in p[:3]])

# A 16-colour palette with transparent entries.
pal = Image.new("P", (w, h))
pal.putpalette([v for _ in range(16) for v in noise(3, 256)])
pal.putdata(noise(w * h, 16))
pal.info["transparency"] = bytes(noise(16, 256))
pal.save("pillow_palette_trns.png", transparency=pal.info["transparency"])
back = Image.open("pillow_palette_trns.png")
colours = back.getpalette()
save_reference("pillow_palette_trns", w, h,
               [c for i in back.getdata() for c in colours[3 * i:3 * i + 3]])

# 16-bit grey.
g16 = Image.new("I;16", (w, h))
g16.putdata(noise(w * h, 65536))
g16.save("pillow_grey16.png")
levels = [(v * 255 + 32767) // 65535 for v in Image.open("pillow_grey16.png").getdata()]
save_reference("pillow_grey16", w, h, [v for v in levels for _ in range(3)])

# The source of the ImageMagick fixtures: plain 8-bit noise.
Image.frombytes("RGB", (w, h), bytes(noise(w * h * 3, 256))).save("magick_source.png")
PY

# 48-bit RGB, interlaced, and 2-bit grey, by ImageMagick.
convert magick_source.png -evaluate multiply 1.003 -depth 16 -interlace PNG \
    -define png:color-type=2 -define png:exclude-chunk=date,time magick_rgb16_interlaced.png
convert magick_source.png -colorspace Gray -depth 2 -define png:bit-depth=2 \
    -define png:color-type=0 -define png:exclude-chunk=date,time magick_grey2.png
rm magick_source.png

for name in magick_rgb16_interlaced magick_grey2; do
    size=$(identify -format "%w %h" "$name.png")
    # ImageMagick's own 16-bit samples of the file, then the rounding to 8 bits.
    convert "$name.png" -depth 16 -endian MSB rgb:- | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read()
samples = [data[i] << 8 | data[i + 1] for i in range(0, len(data), 2)]
print(sys.argv[1])
print("".join(f"{(v * 255 + 32767) // 65535:02x}" for v in samples))' "$size" > "$name.rgb.txt"
done
