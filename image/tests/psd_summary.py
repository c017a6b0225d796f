# Prints what python3-psd-tools reads from a PSD file, one fact per line, for the PSD tests.
import sys
from psd_tools import PSDImage

psd = PSDImage.open(sys.argv[1])
print("size", psd.width, psd.height, "channels", psd.channels, "depth", psd.depth)
for layer in psd:
    print("layer", layer.name, "visible", int(layer.visible), "size", layer.width, layer.height)
image = psd.topil()
pixels = image.load()
for y in range(psd.height):
    print("row", y, " ".join(",".join(str(c) for c in pixels[x, y]) for x in range(psd.width)))
