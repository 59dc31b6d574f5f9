// Runs every benchmark and then prints, for each one measured beside a
// reference in the same run, the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Benchmark, its reference, the goal for their ratio (0: none), and the
// counter compared instead of the time (null: the time).
struct Comparison {
    // Both names must equal the key that ReportRuns builds: the function name, then a slash and
    // the arguments if there are any. Suffixes such as the iteration count, which the console
    // shows, are not part of it.
    const char* benchmark;
    const char* reference;
    // An upper bound on benchmark over reference, met when equal: 0.4 asks for at most 40% of the
    // reference's value.
    double goal;
    const char* counter = nullptr;
};
// Rows print in this order. A row with either side unmeasured, for instance because of a filter or
// a misspelt name, is left out without a message.
const Comparison kComparisons[] = {
    {"BM_CreateAreaLock", "BM_OpenCvFloodFill", 1.25},
    {"BM_PlainScanlineRGBA", "BM_OpenCvFloodFill", 0},
    {"BM_Back", "BM_LibpngDefault", 0.4},
    {"BM_EncodeColourLayer", "BM_LibpngDefault", 0},
    {"BM_TextureScalePoint/half", "BM_OpenCvNearest/half", 2},
    {"BM_TextureScalePoint/up1_5", "BM_OpenCvNearest/up1_5", 2},
    {"BM_TextureScaleBilinear/half", "BM_OpenCvLinear/half", 2},
    {"BM_TextureScaleBilinear/up1_5", "BM_OpenCvLinear/up1_5", 2},
    {"BM_ResizeTexture/Nearest/half", "BM_OpenCvNearest/half/1thread", 0},
    {"BM_ResizeTexture/Nearest/up1_5", "BM_OpenCvNearest/up1_5/1thread", 0},
    {"BM_ResizeTexture/Biliner/half", "BM_OpenCvLinear/half/1thread", 0},
    {"BM_ResizeTexture/Biliner/up1_5", "BM_OpenCvLinear/up1_5/1thread", 0},
    {"BM_ResizeTexture/Average/half", "BM_OpenCvArea/half/1thread", 0},
    {"BM_ResizeTexture/Average/up1_5", "BM_OpenCvArea/up1_5/1thread", 0},
    {"BM_CanvasFrameZoomed/3x", "BM_CanvasFrame", 1.2},
    {"BM_CanvasFrameZoomed/4x", "BM_CanvasFrame", 1.2},
    {"BM_CanvasFrameStill", "BM_CanvasFrame", 0},
    {"BM_LineArtConvert/photo12MP", "BM_OpenCvCannyClose/working", 0},
    {"BM_LineArtConvert/photo12MP", "BM_OpenCvCannyClose/full", 0},
    {"BM_LineArtConvert/photo12MP_1thread", "BM_OpenCvCannyClose/working", 0},
    // A screen's frame beside the same screen empty, by their median frames.
    {"BM_GlowFrame/w:1080/h:1920/strokes:200", "BM_GlowFrame/w:1080/h:1920/strokes:0", 1.3, "median_ms"},
    {"BM_GlowFrame/w:540/h:960/strokes:200", "BM_GlowFrame/w:540/h:960/strokes:0", 0, "median_ms"},
    {"BM_FireworksFrame/w:1080/h:1920/flights:50", "BM_FireworksFrame/w:1080/h:1920/flights:0", 1.5, "median_ms"},
    {"BM_FireworksFrame/w:540/h:960/flights:50", "BM_FireworksFrame/w:540/h:960/flights:0", 0, "median_ms"},
};

// A counter of a benchmark that should stay under a limit.
struct Limit {
    const char* benchmark;
    const char* counter;
    // An exclusive bound, in the counter's own unit: a value equal to it does not meet the goal.
    double limit;
};
const Limit kLimits[] = {
    {"BM_GlowFrame/w:1080/h:1920/strokes:200", "median_ms", 8},
    {"BM_GlowFrame/w:1080/h:1920/strokes:200", "p99_ms", 16},
    {"BM_FireworksFrame/w:1080/h:1920/flights:50", "median_ms", 8},
    {"BM_FireworksFrame/w:1080/h:1920/flights:50", "p99_ms", 16},
    // The colouring screen at 1080 x 1920, painting with each tool and at rest with twinkling glitter.
    {"BM_ColouringFrame/bucket", "median_ms", 8},
    {"BM_ColouringFrame/bucket", "p99_ms", 16},
    {"BM_ColouringFrame/brush", "median_ms", 8},
    {"BM_ColouringFrame/brush", "p99_ms", 16},
    {"BM_ColouringFrame/pen", "median_ms", 8},
    {"BM_ColouringFrame/pen", "p99_ms", 16},
    {"BM_ColouringFrame/glitter", "median_ms", 8},
    {"BM_ColouringFrame/glitter", "p99_ms", 16},
    {"BM_ColouringFrame/animglitter", "median_ms", 8},
    {"BM_ColouringFrame/animglitter", "p99_ms", 16},
    {"BM_ColouringFrame/pattern", "median_ms", 8},
    {"BM_ColouringFrame/pattern", "p99_ms", 16},
    {"BM_ColouringFrame/brush_over_glitter", "median_ms", 8},
    {"BM_ColouringFrame/brush_over_glitter", "p99_ms", 16},
    {"BM_ColouringFrameGlitterAtRest", "median_ms", 8},
    {"BM_ColouringFrameGlitterAtRest", "p99_ms", 16},
};

// The console output, plus a note of every benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour is used only on a terminal, so output sent to a file or a pipe has no escape codes;
    // counters are in columns either way.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    // The library calls this for each batch of results as it finishes. The base class prints them
    // first, then the figures are kept for PrintRatios.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run leaves no figure, so the comparisons that need it are skipped later
            // instead of showing a false ratio.
            if (run.error_occurred || run.iterations == 0)
                continue;
            // With repetitions, keep the median; otherwise the single run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // Built from parts, not from the full printed name: BM_ColouringFrame/bucket is stored
            // as just that, though it is registered with a fixed iteration count and manual time.
            // An aggregate gets the same key as its single runs, so the median overwrites the
            // first repetition.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration && m_times.count(name))
                continue; // a later repetition; the median comes as an aggregate
            // The adjusted time is in the benchmark's own unit; dividing by the multiplier gives
            // seconds, so benchmarks with different units compare correctly. For example, 2 ms is
            // 2 / 1000 = 0.002, and 500 us is 500 / 1000000 = 0.0005.
            m_times[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // For a median aggregate these are the medians of the counters over the repetitions,
            // so p99_ms is then a median of 99th percentiles.
            for (const auto& [counter, value] : run.counters)
                m_counters[name + " " + counter] = value.value;
        }
    }
    void PrintRatios() const
    {
        bool header = false;
        for (const auto& c : kComparisons) {
            const auto& values = c.counter ? m_counters : m_times;
            // Counter keys have a space before the counter, as in "BM_ColouringFrame/bucket
            // p99_ms"; time keys have no suffix.
            const std::string suffix = c.counter ? std::string(" ") + c.counter : std::string();
            auto a = values.find(c.benchmark + suffix), b = values.find(c.reference + suffix);
            // The last test also keeps a zero reference out of the division.
            if (a == values.end() || b == values.end() || b->second <= 0)
                continue;
            // The heading waits for the first row that has figures, so a run with nothing to
            // compare prints none.
            if (!header) {
                std::printf("\n%-24s %-22s %10s %8s\n", "benchmark", "beside", "ratio", "goal");
                header = true;
            }
            // Lower is better: 30 ms beside a reference of 25 ms prints 1.20x, which meets a goal
            // of 1.25.
            double ratio = a->second / b->second;
            if (c.goal > 0)
                std::printf("%-24s %-22s %9.2fx %7.2fx %s\n", c.benchmark, c.reference, ratio, c.goal, ratio <= c.goal ? "met" : "NOT MET");
            else
                std::printf("%-24s %-22s %9.2fx\n", c.benchmark, c.reference, ratio);
        }
        // The limits form a second table with a heading of its own.
        header = false;
        for (const auto& l : kLimits) {
            auto v = m_counters.find(std::string(l.benchmark) + " " + l.counter);
            if (v == m_counters.end())
                continue;
            if (!header) {
                std::printf("\n%-44s %-10s %10s %8s\n", "benchmark", "counter", "value", "goal");
                header = true;
            }
            // The test uses the unrounded value: 7.996 against a limit of 8 prints as 8.00 and is
            // still met.
            std::printf("%-44s %-10s %10.2f %8.2f %s\n", l.benchmark, l.counter, v->second, l.limit,
                v->second < l.limit ? "met" : "NOT MET");
        }
    }

private:
    std::map<std::string, double> m_times; // seconds
    std::map<std::string, double> m_counters; // "name counter"
};

}

int main(int argc, char** argv)
{
    // Initialize takes the flags it knows out of argv, so what the next check finds left over is
    // an unknown argument and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, since the reporter's maps are filled while the benchmarks execute.
    reporter.PrintRatios();
    benchmark::Shutdown();
    // A goal that is not met shows only in the printed tables; the exit status stays 0.
    return 0;
}
