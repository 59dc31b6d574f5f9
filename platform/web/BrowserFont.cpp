/*
 * Turns a text into a white texture in three steps: the script breaks it into lines and draws them
 * on one shared page canvas, the alpha of that canvas is copied out, and the rows are flipped into
 * the texture. The copy must directly follow the layout, since the canvas holds only the latest
 * text. Render returns null for an empty text, a size of zero or less, or a layout wider or higher
 * than 8192 pixels.
 */
#include "platform/web/BrowserFont.h"

#include "platform/core/Log.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

// clang-format off
// Lays the text out and draws it on the page's text canvas; writes its size
// to `size` (width, height) and returns 0 when there is nothing to draw.
EM_JS(int, cm_text_layout, (const char* utf8, int pixelSize, int bold, int wrapWidth, int align, int* size), {
    const text = UTF8ToString(utf8);
    const canvas = Module.cmTextCanvas || (Module.cmTextCanvas = document.createElement("canvas"));
    const context = canvas.getContext("2d", {willReadFrequently: true});
    const font = (bold ? "bold " : "") + pixelSize + "px DejaVu Sans, Verdana, sans-serif";
    context.font = font;
    // Lines break at line feeds, and between words where a wrap width is
    // set; a word longer than the width is broken between its letters.
    const lines = [];
    for (const paragraph of text.split("\n")) {
        if (wrapWidth <= 0) {
            lines.push(paragraph);
            continue;
        }
        let line = "";
        for (const word of paragraph.split(" ")) {
            const tried = line ? line + " " + word : word;
            // An empty line takes the word even when it is too wide; the loop below then cuts it.
            if (context.measureText(tried).width <= wrapWidth || !line) {
                line = tried;
            } else {
                lines.push(line);
                line = word;
            }
            // Each piece keeps at least one letter, so the loop ends even when a single letter is
            // wider than the limit. Ten letters of 10 pixels at a width of 35 become pieces of 3,
            // 3, 3 and 1.
            while (context.measureText(line).width > wrapWidth && line.length > 1) {
                let cut = line.length - 1;
                while (cut > 1 && context.measureText(line.slice(0, cut)).width > wrapWidth)
                    --cut;
                lines.push(line.slice(0, cut));
                line = line.slice(cut);
            }
        }
        // An empty paragraph arrives here as an empty line, so blank lines keep their height.
        lines.push(line);
    }
    const metrics = context.measureText("Hg");
    const ascent = Math.ceil(metrics.fontBoundingBoxAscent || pixelSize * 0.93);
    const descent = Math.ceil(metrics.fontBoundingBoxDescent || pixelSize * 0.24);
    const lineHeight = ascent + descent;
    const widths = lines.map((l) => context.measureText(l).width);
    const width = Math.ceil(Math.max(1, ...widths));
    const height = lineHeight * lines.length;
    if (width > 8192 || height > 8192)
        return 0;
    canvas.width = width;
    canvas.height = height;
    context.font = font;
    context.fillStyle = "#fff";
    context.textBaseline = "alphabetic";
    lines.forEach((line, i) => {
        const x = align === 1 ? (width - widths[i]) / 2 : align === 2 ? width - widths[i] : 0;
        context.fillText(line, x, i * lineHeight + ascent);
    });
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
    return 1;
});

// Copies the coverage of the drawn text (its alpha, top row first) to `out`.
EM_JS(void, cm_text_coverage, (unsigned char* out, int width, int height), {
    const pixels = Module.cmTextCanvas.getContext("2d").getImageData(0, 0, width, height).data;
    for (let i = 0, n = width * height; i < n; ++i)
        HEAPU8[out + i] = pixels[4 * i + 3];
});
// clang-format on

std::unique_ptr<Texture> BrowserFont::Render(const std::string& utf8, int pixelSize, FontWeight weight, int wrapWidth, TextAlign align)
{
    if (utf8.empty() || pixelSize <= 0)
        return nullptr;
    // These codes must match the tests in cm_text_layout, where anything but 1 or 2 means left.
    int alignCode = align == TextAlign::Center ? 1 : align == TextAlign::Right ? 2 : 0;
    int size[2] = {0, 0};
    // Sizes above 512 are drawn at 512, while the log below names the size that was asked for.
    if (!cm_text_layout(utf8.c_str(), std::min(pixelSize, 512), weight == FontWeight::Bold ? 1 : 0, wrapWidth, alignCode, size)) {
        Debug::Log("Cannot draw a text of " + std::to_string(utf8.size()) + " bytes at " + std::to_string(pixelSize) + " px");
        return nullptr;
    }
    const int width = size[0];
    const int height = size[1];
    // One byte for each pixel, exactly what cm_text_coverage writes; the layout's limit keeps it
    // to 8192 x 8192 bytes.
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    cm_text_coverage(coverage.data(), width, height);
    auto texture = std::make_unique<Texture>(width, height);
    texture->filterMode = FilterMode::Bilinear;
    auto pixels = texture->Pixels();
    for (int y = 0; y < height; ++y) {
        // The canvas runs top-down; textures bottom-up.
        const unsigned char* row = &coverage[static_cast<size_t>(y) * static_cast<size_t>(width)];
        // In a texture 3 rows high, canvas row 0 goes to row 2 and row 2 to row 0.
        Color32* to = &pixels[static_cast<size_t>((height - 1 - y) * width)];
        for (int x = 0; x < width; ++x)
            to[x] = Color32 {255, 255, 255, row[x]};
    }
    texture->Apply();
    return texture;
}
