// Draws Corvale's application icon and the About box's hand cursor and writes them as
// res/Corvale.ico and res/Hand.cur. Plain C++, no Windows headers: tools/make-art.sh builds
// and runs it wherever a compiler is at hand. The files it writes are committed, so a build
// never needs it.
//
// The icon is a monitor whose blue screen shows three report lines. It is drawn from one
// scene of flat shapes: anti-aliased in true colour for the 32-bit and 256-colour images, and
// with hard edges in the fixed Windows colours for the 16-colour and 2-colour ones.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    double r, g, b, a;  // 0..1, not premultiplied
};

// The sixteen colours of the Windows standard palette, in palette order.
const uint8_t Vga16[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},  {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},  {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

enum { BLACK = 0, SILVER = 7, GRAY = 8, BLUE = 12, WHITE = 15 };

// One shape of the icon: a rounded rectangle in the unit square, filled with a vertical
// gradient, and the colour it takes in the 16-colour and 2-colour images.
struct Shape {
    double x0, y0, x1, y1, radius;
    uint32_t topColor, bottomColor;  // 0xRRGGBB
    int vgaIndex;
    int monoIndex;  // 0 black, 1 white
};

const Shape IconScene[] = {
    // bezel, screen, three report lines, neck, foot
    {0.04, 0.08, 0.96, 0.76, 0.10, 0x56616F, 0x2E3640, GRAY, 0},
    {0.12, 0.16, 0.88, 0.68, 0.03, 0x4A97F0, 0x1846A0, BLUE, 1},
    {0.19, 0.25, 0.71, 0.32, 0.035, 0xF4F8FF, 0xE4ECFA, WHITE, 0},
    {0.19, 0.385, 0.79, 0.455, 0.035, 0xF4F8FF, 0xE4ECFA, WHITE, 0},
    {0.19, 0.52, 0.58, 0.59, 0.035, 0xF4F8FF, 0xE4ECFA, WHITE, 0},
    {0.41, 0.76, 0.59, 0.86, 0.0, 0x6B7683, 0x4D5661, GRAY, 0},
    {0.22, 0.85, 0.78, 0.95, 0.04, 0x56616F, 0x2E3640, BLACK, 0},
};

// Signed distance from (x, y) to a rounded rectangle; negative inside.
double RoundedRectDistance(const Shape& s, double x, double y)
{
    double cx = (s.x0 + s.x1) / 2, cy = (s.y0 + s.y1) / 2;
    double hx = (s.x1 - s.x0) / 2 - s.radius, hy = (s.y1 - s.y0) / 2 - s.radius;
    double dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    return outside + std::min(std::max(dx, dy), 0.0) - s.radius;
}

double Channel(uint32_t color, int shift)
{
    return ((color >> shift) & 0xFF) / 255.0;
}

// True colour with 8x8 samples per pixel, shapes laid over each other in order.
std::vector<Rgba> RenderTrueColor(int size)
{
    const int n = 8;
    std::vector<Rgba> image((size_t)(size * size));
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
            for (int sy = 0; sy < n; sy++)
                for (int sx = 0; sx < n; sx++) {
                    double x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
                    double cr = 0, cg = 0, cb = 0, ca = 0;
                    for (const Shape& s : IconScene) {
                        if (RoundedRectDistance(s, x, y) > 0)
                            continue;
                        double t = (y - s.y0) / (s.y1 - s.y0);
                        cr = Channel(s.topColor, 16) * (1 - t) + Channel(s.bottomColor, 16) * t;
                        cg = Channel(s.topColor, 8) * (1 - t) + Channel(s.bottomColor, 8) * t;
                        cb = Channel(s.topColor, 0) * (1 - t) + Channel(s.bottomColor, 0) * t;
                        ca = 1;
                    }
                    r += cr * ca, g += cg * ca, b += cb * ca, a += ca;
                }
            Rgba& p = image[(size_t)(py * size + px)];
            p.a = a / (n * n);
            p.r = a > 0 ? r / a : 0, p.g = a > 0 ? g / a : 0, p.b = a > 0 ? b / a : 0;
        }
    return image;
}

// Hard edges, one sample at the pixel's centre: a palette index per pixel, -1 transparent.
std::vector<int> RenderIndexed(int size, bool mono)
{
    std::vector<int> image((size_t)(size * size), -1);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double x = (px + 0.5) / size, y = (py + 0.5) / size;
            for (Shape s : IconScene) {
                // Small round caps sampled once per pixel leave notches: square them off.
                if (s.radius < 0.05)
                    s.radius = 0;
                if (RoundedRectDistance(s, x, y) <= 0)
                    image[(size_t)(py * size + px)] = mono ? s.monoIndex : s.vgaIndex;
            }
        }
    return image;
}

// ---- 256 colours: a median-cut palette of the picture's own colours ----

struct Box {
    std::vector<int> pixels;  // indexes into the colour list
};

std::vector<std::array<uint8_t, 3>> MedianCutPalette(const std::vector<std::array<uint8_t, 3>>& colors,
                                                     size_t maxColors)
{
    std::vector<Box> boxes(1);
    for (size_t i = 0; i < colors.size(); i++)
        boxes[0].pixels.push_back((int)i);
    for (;;) {
        if (boxes.size() >= maxColors)
            break;
        int best = -1, bestRange = 0, bestChannel = 0;
        for (size_t bi = 0; bi < boxes.size(); bi++) {
            for (int c = 0; c < 3; c++) {
                int lo = 255, hi = 0;
                for (int p : boxes[bi].pixels) {
                    lo = std::min(lo, (int)colors[(size_t)p][(size_t)c]);
                    hi = std::max(hi, (int)colors[(size_t)p][(size_t)c]);
                }
                if (hi - lo > bestRange)
                    best = (int)bi, bestRange = hi - lo, bestChannel = c;
            }
        }
        if (best < 0)
            break;
        std::vector<int>& px = boxes[(size_t)best].pixels;
        std::sort(px.begin(), px.end(), [&](int a, int b) {
            return colors[(size_t)a][(size_t)bestChannel] < colors[(size_t)b][(size_t)bestChannel];
        });
        Box upper;
        upper.pixels.assign(px.begin() + (long)(px.size() / 2), px.end());
        px.resize(px.size() / 2);
        boxes.push_back(upper);
    }
    std::vector<std::array<uint8_t, 3>> palette;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        for (int p : box.pixels)
            for (int c = 0; c < 3; c++)
                sum[c] += colors[(size_t)p][(size_t)c];
        std::array<uint8_t, 3> mean;
        for (int c = 0; c < 3; c++)
            mean[(size_t)c] = (uint8_t)std::lround(sum[c] / (double)box.pixels.size());
        palette.push_back(mean);
    }
    return palette;
}

int Nearest(const std::vector<std::array<uint8_t, 3>>& palette, const std::array<uint8_t, 3>& c)
{
    int best = 0;
    long bestDist = 1L << 40;
    for (size_t i = 0; i < palette.size(); i++) {
        long d = 0;
        for (size_t k = 0; k < 3; k++) {
            long diff = (long)palette[i][k] - (long)c[k];
            d += diff * diff;
        }
        if (d < bestDist)
            best = (int)i, bestDist = d;
    }
    return best;
}

uint8_t Byte(double v)
{
    return (uint8_t)std::lround(std::min(std::max(v, 0.0), 1.0) * 255);
}

// ---- the icon and cursor file formats ----

void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back((uint8_t)(v & 0xFF));
    out.push_back((uint8_t)((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One image as an icon or cursor resource holds it: a BITMAPINFOHEADER of twice the height,
// the palette, the colour bits and the transparency mask, both bottom-up, rows padded to
// four bytes.
struct Image {
    int size;
    int bitCount;                               // 1, 4, 8 or 32
    std::vector<std::array<uint8_t, 3>> palette;  // for 1, 4 and 8 bits
    std::vector<uint32_t> pixels;               // palette index, or 0xAARRGGBB for 32 bits
    std::vector<bool> transparent;
    int hotX = 0, hotY = 0;
};

std::vector<uint8_t> EncodeImage(const Image& img)
{
    std::vector<uint8_t> out;
    int rowBytes = ((img.size * img.bitCount + 31) / 32) * 4;
    int maskRowBytes = ((img.size + 31) / 32) * 4;
    Put32(out, 40);
    Put32(out, (uint32_t)img.size);
    Put32(out, (uint32_t)(img.size * 2));
    Put16(out, 1);
    Put16(out, (unsigned)img.bitCount);
    Put32(out, 0);  // BI_RGB
    Put32(out, (uint32_t)((rowBytes + maskRowBytes) * img.size));
    Put32(out, 0);
    Put32(out, 0);
    // A 256-colour image keeps only the palette entries it uses (biClrUsed), which saves
    // up to a kilobyte each; the smaller depths keep their whole fixed palette.
    size_t entries = img.bitCount == 8 ? img.palette.size()
                     : img.bitCount < 8 ? (size_t)1 << img.bitCount
                                        : 0;
    Put32(out, img.bitCount == 8 ? (uint32_t)entries : 0);
    Put32(out, 0);
    if (img.bitCount <= 8) {
        for (size_t i = 0; i < entries; i++) {
            std::array<uint8_t, 3> c = i < img.palette.size() ? img.palette[i]
                                                              : std::array<uint8_t, 3>{0, 0, 0};
            out.push_back(c[2]);
            out.push_back(c[1]);
            out.push_back(c[0]);
            out.push_back(0);
        }
    }
    for (int y = img.size - 1; y >= 0; y--) {
        std::vector<uint8_t> row((size_t)rowBytes, 0);
        for (int x = 0; x < img.size; x++) {
            uint32_t v = img.pixels[(size_t)(y * img.size + x)];
            if (img.bitCount == 32) {
                row[(size_t)(x * 4 + 0)] = (uint8_t)(v & 0xFF);
                row[(size_t)(x * 4 + 1)] = (uint8_t)((v >> 8) & 0xFF);
                row[(size_t)(x * 4 + 2)] = (uint8_t)((v >> 16) & 0xFF);
                row[(size_t)(x * 4 + 3)] = (uint8_t)(v >> 24);
            } else {
                int bit = x * img.bitCount;
                int shift = 8 - img.bitCount - (bit % 8);
                row[(size_t)(bit / 8)] |= (uint8_t)(v << shift);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = img.size - 1; y >= 0; y--) {
        std::vector<uint8_t> row((size_t)maskRowBytes, 0);
        for (int x = 0; x < img.size; x++)
            if (img.transparent[(size_t)(y * img.size + x)])
                row[(size_t)(x / 8)] |= (uint8_t)(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// type 1: icon (planes and bit count in the directory); type 2: cursor (hot spot there).
bool WriteIconFile(const std::string& path, int type, const std::vector<Image>& images)
{
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, (unsigned)type);
    Put16(out, (unsigned)images.size());
    std::vector<std::vector<uint8_t>> data;
    for (const Image& img : images)
        data.push_back(EncodeImage(img));
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t i = 0; i < images.size(); i++) {
        const Image& img = images[i];
        out.push_back((uint8_t)img.size);
        out.push_back((uint8_t)img.size);
        out.push_back(img.bitCount >= 8 ? 0 : (uint8_t)(1 << img.bitCount));
        out.push_back(0);
        Put16(out, type == 1 ? 1u : (unsigned)img.hotX);
        Put16(out, type == 1 ? (unsigned)img.bitCount : (unsigned)img.hotY);
        Put32(out, (uint32_t)data[i].size());
        Put32(out, offset);
        offset += (uint32_t)data[i].size();
    }
    for (const std::vector<uint8_t>& d : data)
        out.insert(out.end(), d.begin(), d.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

Image TrueColorIcon(int size)
{
    std::vector<Rgba> rgba = RenderTrueColor(size);
    Image img{size, 32, {}, {}, {}};
    for (const Rgba& p : rgba) {
        img.pixels.push_back((uint32_t)Byte(p.a) << 24 | (uint32_t)Byte(p.r) << 16 |
                             (uint32_t)Byte(p.g) << 8 | Byte(p.b));
        img.transparent.push_back(p.a < 0.5);
    }
    return img;
}

Image Icon256(int size)
{
    std::vector<Rgba> rgba = RenderTrueColor(size);
    std::vector<std::array<uint8_t, 3>> colors;
    for (const Rgba& p : rgba)
        if (p.a >= 0.5)
            colors.push_back({Byte(p.r), Byte(p.g), Byte(p.b)});
    Image img{size, 8, MedianCutPalette(colors, 256), {}, {}};
    for (const Rgba& p : rgba) {
        bool clear = p.a < 0.5;
        img.pixels.push_back(clear ? 0u : (uint32_t)Nearest(img.palette, {Byte(p.r), Byte(p.g), Byte(p.b)}));
        img.transparent.push_back(clear);
    }
    return img;
}

Image IndexedIcon(int size, bool mono)
{
    std::vector<int> indexes = RenderIndexed(size, mono);
    Image img{size, mono ? 1 : 4, {}, {}, {}};
    if (mono)
        img.palette = {{0, 0, 0}, {255, 255, 255}};
    else
        for (const uint8_t* c : Vga16)
            img.palette.push_back({c[0], c[1], c[2]});
    for (int i : indexes) {
        img.pixels.push_back(i < 0 ? 0u : (uint32_t)i);
        img.transparent.push_back(i < 0);
    }
    return img;
}

// The hand: index finger up, its tip in the top-left corner where the hot spot is.
// X outline, . white, s silver shading, blank transparent.
const char* const HandPicture[] = {
    " XX",
    "X..X",
    "X..X",
    "X..X",
    "X..X",
    "X..XXX",
    "X..X..XXX",
    "X..X..X..XXX",
    "X..X..X..X..X",
    "X..X..X..X..sX",
    "X..X..X..X..sX",
    "X...........sX",
    "X...........sX",
    "X...........sX",
    "X...........sX",
    " X.........sX",
    " X.........sX",
    "  X.......sX",
    "  X.......sX",
    "  XXXXXXXXXX",
};

Image HandCursor()
{
    const int size = 32;
    Image img{size, 4, {}, {}, {}};
    for (const uint8_t* c : Vga16)
        img.palette.push_back({c[0], c[1], c[2]});
    img.pixels.assign((size_t)(size * size), 0);
    img.transparent.assign((size_t)(size * size), true);
    int rows = (int)(sizeof(HandPicture) / sizeof(HandPicture[0]));
    for (int y = 0; y < rows; y++)
        for (int x = 0; HandPicture[y][x] != '\0'; x++) {
            char c = HandPicture[y][x];
            if (c == ' ')
                continue;
            size_t i = (size_t)(y * size + x);
            img.pixels[i] = c == 'X' ? BLACK : c == 's' ? SILVER : WHITE;
            img.transparent[i] = false;
        }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : "res";
    std::vector<Image> icons = {
        Icon256(16),       Icon256(32),       Icon256(48),
        TrueColorIcon(16), TrueColorIcon(32), TrueColorIcon(48),
        IndexedIcon(32, false), IndexedIcon(32, true),
    };
    if (!WriteIconFile(dir + "/Corvale.ico", 1, icons) ||
        !WriteIconFile(dir + "/Hand.cur", 2, {HandCursor()})) {
        std::fprintf(stderr, "cannot write the artwork into %s\n", dir.c_str());
        return 1;
    }
    std::printf("wrote %s/Corvale.ico and %s/Hand.cur\n", dir.c_str(), dir.c_str());
    return 0;
}
