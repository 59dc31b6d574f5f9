/*
 * Connects the game to the page: it shows finished frames on a 2D canvas, keeps a data folder in
 * IndexedDB and reads options from the address. The scripts share their state through Module,
 * while the frame size sits in two C++ globals. SetUpCanvas must come before the first Present.
 * StartStorage only begins loading, so callers poll Storage until it leaves Loading, and saves do
 * nothing until it is Ready.
 */
#include "platform/web/BrowserPage.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/web/CanvasFit.h"

#include <emscripten.h>

// clang-format off
EM_JS(double, cm_window_width, (), { return window.innerWidth; });
EM_JS(double, cm_window_height, (), { return window.innerHeight; });
EM_JS(double, cm_device_pixel_ratio, (), { return window.devicePixelRatio || 1; });

// Meant to run once: another call would add a second set of resize listeners. The image made here
// is reused for every frame.
EM_JS(void, cm_set_up_canvas, (int width, int height), {
    const canvas = document.getElementById("game");
    canvas.width = width;
    canvas.height = height;
    Module.cmCanvas = canvas;
    Module.cmContext = canvas.getContext("2d", {alpha: false});
    Module.cmImage = Module.cmContext.createImageData(width, height);
    const fit = () => Module._cm_fit_canvas();
    window.addEventListener("resize", fit);
    if (window.visualViewport)
        window.visualViewport.addEventListener("resize", fit);
    fit();
});

// Changes only the size on the page; the canvas keeps its pixel count and the browser scales it.
EM_JS(void, cm_place_canvas, (double x, double y, double width, double height), {
    const style = Module.cmCanvas.style;
    style.left = x + "px";
    style.top = y + "px";
    style.width = width + "px";
    style.height = height + "px";
});

EM_JS(void, cm_present, (const void* pixels, int width, int height), {
    const image = Module.cmImage;
    const data = image.data;
    const stride = width * 4;
    // The frame's rows run bottom-up, the canvas's top-down.
    for (let y = 0; y < height; ++y) {
        // `pixels` is a byte address in the program's memory. With 3 rows, canvas row 0 reads
        // frame row 2.
        const from = pixels + (height - 1 - y) * stride;
        data.set(HEAPU8.subarray(from, from + stride), y * stride);
    }
    Module.cmContext.putImageData(image, 0, 0);
    if (!Module.cmFirstFrameAt) {
        // Once set, this time also keeps the block from running again.
        Module.cmFirstFrameAt = performance.now();
        document.body.classList.add("playing");
    }
});

// Passing true to syncfs copies from IndexedDB into memory. It finishes later, so the state stays
// "loading" until the callback.
EM_JS(void, cm_start_storage, (const char* folder), {
    const path = UTF8ToString(folder);
    Module.cmStorage = "loading";
    Module.cmStorageFolder = path;
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        Module.cmStorage = "failed";
        Module.cmStorageError = String(e);
        return;
    }
    FS.syncfs(true, (error) => {
        Module.cmStorage = error ? "failed" : "ready";
        if (error)
            Module.cmStorageError = String(error);
    });
});

// Storage() turns these codes into its enum; 0 also covers storage that was never started.
EM_JS(int, cm_storage_state, (), {
    return Module.cmStorage === "ready" ? 1 : Module.cmStorage === "failed" ? 2 : 0;
});

// Passing false to syncfs makes IndexedDB match memory, so saving before the load is done could
// wipe the kept files.
EM_JS(void, cm_save_storage, (), {
    if (Module.cmStorage !== "ready")
        return;
    if (Module.cmSaving) {
        // The running sync may already have passed the newest change, so one more follows it,
        // however many requests arrive meanwhile.
        Module.cmSaveAgain = true;
        return;
    }
    Module.cmSaving = true;
    FS.syncfs(false, (error) => {
        Module.cmSaving = false;
        if (error)
            console.warn("Colour Meadow: the data folder could not be written to IndexedDB: " + error);
        else
            Module.cmSavedAt = performance.now();
        if (Module.cmSaveAgain) {
            Module.cmSaveAgain = false;
            // cmSaving is already false here, so this starts a new sync instead of setting the
            // flag again.
            _cm_save_storage_again();
        }
    });
});

// Whether a file of the mounted folder was written, made, moved or removed
// since the last call: its files' names, sizes and (millisecond) times.
EM_JS(int, cm_storage_changed, (), {
    if (Module.cmStorage !== "ready")
        return 0;
    const folder = Module.cmStorageFolder;
    const parts = [];
    for (const name of FS.readdir(folder)) {
        if (name === "." || name === "..")
            continue;
        const node = FS.lookupPath(folder + "/" + name).node;
        // No signature is stored at first, so the first call once storage is ready reports a
        // change.
        parts.push(name + ":" + node.timestamp + ":" + (node.usedBytes || 0));
    }
    const signature = parts.join("|");
    if (signature === Module.cmStorageSignature)
        return 0;
    Module.cmStorageSignature = signature;
    return 1;
});

// Option name: whether it takes a value.
EM_JS(void, cm_query_options, (char* out, int size), {
    const takesValue = {seed: true, offline: false};
    const words = [];
    new URLSearchParams(location.search).forEach((value, key) => {
        if (!(key in takesValue))
            return;
        words.push("--" + key);
        if (takesValue[key])
            words.push(value);
    });
    stringToUTF8(words.join(" "), out, size);
});

EM_JS(double, cm_seconds_since_load, (), { return performance.now() / 1000; });
// clang-format on

namespace {
int g_frameWidth = 0;
int g_frameHeight = 0;
}

extern "C" {
EMSCRIPTEN_KEEPALIVE void cm_fit_canvas()
{
    // The window is measured anew each time but the frame size stays, so a resize moves and scales
    // the picture without changing the game's resolution.
    BrowserPage::WindowSize window = BrowserPage::Window();
    CssRect rect = FitFrame(window.width, window.height, window.devicePixelRatio, g_frameWidth, g_frameHeight);
    cm_place_canvas(rect.x, rect.y, rect.width, rect.height);
}

EMSCRIPTEN_KEEPALIVE void cm_save_storage_again() { cm_save_storage(); }
}

namespace BrowserPage {

WindowSize Window() { return {cm_window_width(), cm_window_height(), cm_device_pixel_ratio()}; }

void SetUpCanvas(int frameWidth, int frameHeight)
{
    // Stored first, because cm_set_up_canvas ends with a fit that reads both.
    g_frameWidth = frameWidth;
    g_frameHeight = frameHeight;
    cm_set_up_canvas(frameWidth, frameHeight);
}

void Present(const Texture& frame)
{
    // A frame of another size would not match the rows of the prepared image, so it is dropped.
    if (frame.Width() != g_frameWidth || frame.Height() != g_frameHeight)
        return;
    cm_present(frame.Pixels().data(), frame.Width(), frame.Height());
}

void StartStorage(const std::string& folder) { cm_start_storage(folder.c_str()); }

StorageState Storage()
{
    switch (cm_storage_state()) {
    case 1: return StorageState::Ready;
    case 2: return StorageState::Failed;
    default: return StorageState::Loading;
    }
}

void SaveStorage() { cm_save_storage(); }

void SaveStorageIfChanged()
{
    // The check remembers what it saw, so one change leads to one save.
    if (cm_storage_changed())
        cm_save_storage();
}

std::string QueryOptions()
{
    // Far longer than the few options a page passes; a longer query is cut.
    char words[512] = {};
    // A query of seed=7&offline=1 gives "--seed 7 --offline"; unknown keys are left out.
    cm_query_options(words, static_cast<int>(sizeof words));
    return words;
}

double SecondsSinceLoad() { return cm_seconds_since_load(); }
}
