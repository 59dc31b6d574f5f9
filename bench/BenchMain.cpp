// Runs every benchmark and then prints, for each one measured beside a
// reference in the same run, the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Benchmark, its reference, and the goal for their ratio (0: none).
struct Comparison {
    const char* benchmark;
    const char* reference;
    double goal;
};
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
};

// The console output, plus a note of every benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            // With repetitions, keep the median; otherwise the single run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration && m_times.count(name))
                continue; // a later repetition; the median comes as an aggregate
            m_times[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    void PrintRatios() const
    {
        bool header = false;
        for (const auto& c : kComparisons) {
            auto a = m_times.find(c.benchmark), b = m_times.find(c.reference);
            if (a == m_times.end() || b == m_times.end() || b->second <= 0)
                continue;
            if (!header) {
                std::printf("\n%-24s %-22s %10s %8s\n", "benchmark", "beside", "ratio", "goal");
                header = true;
            }
            double ratio = a->second / b->second;
            if (c.goal > 0)
                std::printf("%-24s %-22s %9.2fx %7.2fx %s\n", c.benchmark, c.reference, ratio, c.goal, ratio <= c.goal ? "met" : "NOT MET");
            else
                std::printf("%-24s %-22s %9.2fx\n", c.benchmark, c.reference, ratio);
        }
    }

private:
    std::map<std::string, double> m_times; // seconds
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
