/*
 * Checks how a command line and an environment turn into either an Options or an error message. A
 * helper builds the argument array and hands it to ParseOptions, and the tests look at which side
 * of the returned variant they got. Accepted command lines are parameterised cases, each compared
 * field by field with defaults that the case has edited. Rejected ones are compared with the whole
 * message text, so a change to the parser's limits or wording must be repeated in the table here.
 * The last test covers where the two folders come from when no option names them.
 */
#include "platform/run/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The empty data and pictures folders count as not set, so both defaults fall under the home
// folder.
const Environment AnnsHome {"/home/ann", "", ""};

// Tests that don't care about the folders leave the environment out and get this home.
std::variant<Options, OptionsError> Parse(const std::vector<const char*>& args, const Environment& env = AnnsHome)
{
    // One element more than the arguments, all filled with the program name; the copy then
    // overwrites from index 1, so argv[0] keeps the name. {"--seed", "0"} becomes
    // {"colour-meadow", "--seed", "0"} with a count of 3. No null pointer follows the last
    // argument, so the count alone marks the end.
    std::vector<const char*> argv(args.size() + 1, "colour-meadow");
    std::copy(args.begin(), args.end(), argv.begin() + 1);
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), env);
}

// Name ends up in the test's name, so it must be unique and hold only letters, digits and
// underscores. Expect is a plain function pointer, so a case's lambda can't capture anything.
struct ValidCase {
    const char* Name;
    std::vector<const char*> Args;
    void (*Expect)(Options&); // edits the defaults into what the arguments ask for
};

class OptionsValidTest : public testing::TestWithParam<ValidCase> {};

// A field added to Options is not checked until it gets its own line in this comparison.
TEST_P(OptionsValidTest, ParsesIntoExpectedOptions)
{
    // Starting from the defaults means a case also proves that fields it doesn't mention were left
    // alone. The folders are filled in by hand because they derive from the environment.
    Options expected;
    expected.dataDir = "/home/ann/.local/share/colour-meadow";
    expected.picturesDir = "/home/ann/Pictures";
    GetParam().Expect(expected);

    auto result = Parse(GetParam().Args);
    // Stops here on an error, since std::get on the wrong alternative would throw below. The
    // streamed message is evaluated only when the assertion fails.
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << std::get<OptionsError>(result).message;
    const Options& got = std::get<Options>(result);
    EXPECT_EQ(got.headless, expected.headless);
    EXPECT_EQ(got.frames, expected.frames);
    EXPECT_EQ(got.fixedDt, expected.fixedDt);
    EXPECT_EQ(got.seed, expected.seed);
    EXPECT_EQ(got.scriptPath, expected.scriptPath);
    EXPECT_EQ(got.screenshotPath, expected.screenshotPath);
    EXPECT_EQ(got.dumpScenePath, expected.dumpScenePath);
    EXPECT_EQ(got.frameStatsPath, expected.frameStatsPath);
    EXPECT_EQ(got.dataDir, expected.dataDir);
    EXPECT_EQ(got.picturesDir, expected.picturesDir);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.offline, expected.offline);
    EXPECT_EQ(got.help, expected.help);
}

// The size cases sit exactly on the limits: 64/160 is 2/5 and 8192/2048 is 4. A repeated option
// takes its last value, so --frames 1 then 300 gives 300. A step given before --headless must
// survive it.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsValidTest, testing::Values(
    ValidCase {"NoArgumentsIsInteractiveRealTime", {}, [](Options&) {}},
    ValidCase {"HeadlessDefaultsToSixtiethStep", {"--headless"}, [](Options& o) { o.headless = true; o.fixedDt = 1.0 / 60.0; }},
    ValidCase {"HeadlessKeepsGivenStep", {"--fixed-dt", "0.02", "--headless"}, [](Options& o) { o.headless = true; o.fixedDt = 0.02; }},
    ValidCase {"StepOfOneIsAllowed", {"--fixed-dt=1"}, [](Options& o) { o.fixedDt = 1.0; }},
    ValidCase {"FramesBothForms", {"--frames", "1", "--frames=300"}, [](Options& o) { o.frames = 300; }},
    ValidCase {"SeedZero", {"--seed", "0"}, [](Options& o) { o.seed = 0; }},
    ValidCase {"SeedLargest", {"--seed=18446744073709551615"}, [](Options& o) { o.seed = 18446744073709551615ULL; }},
    ValidCase {"SizeAtTheSmallestAndNarrowest", {"--size", "64x160"}, [](Options& o) { o.width = 64; o.height = 160; }},
    ValidCase {"SizeAtTheLargestAndWidest", {"--size", "8192x2048"}, [](Options& o) { o.width = 8192; o.height = 2048; }},
    ValidCase {"Paths", {"--script", "a.txt", "--screenshot=out/s 1.png", "--dump-scene", "d.json", "--data-dir=/d", "--pictures-dir", "/p",
                            "--frame-stats", "f.json"},
        [](Options& o) {
            o.scriptPath = "a.txt";
            // The space belongs to the path: an argument is taken whole after its equals sign.
            o.screenshotPath = "out/s 1.png";
            o.dumpScenePath = "d.json";
            o.dataDir = "/d";
            o.picturesDir = "/p";
            o.frameStatsPath = "f.json";
        }},
    ValidCase {"ValueWithLeadingDashesNeedsEquals", {"--script=--odd"}, [](Options& o) { o.scriptPath = "--odd"; }},
    ValidCase {"Flags", {"--offline", "--help"}, [](Options& o) { o.offline = true; o.help = true; }}),
    [](const testing::TestParamInfo<ValidCase>& caseInfo) { return std::string(caseInfo.param.Name); });

struct ErrorCase {
    std::vector<const char*> Args;
    const char* Message;
};

// Several sizes miss a limit by one pixel: 64x161 is just under 2/5 and 8192x2047 just over 4,
// next to the accepted sizes above.
TEST(OptionsTest, BadCommandLinesNameTheOptionAndWhatItExpects)
{
    // A following argument that starts with dashes is not taken as a value, so "--frames
    // --headless" reports a missing one, while "--script=" reports an empty one. An unknown option
    // is named without its "=3".
    const ErrorCase cases[] = {
        {{"--frames", "abc"}, "--frames expects a positive whole number, got 'abc'"},
        {{"--frames", "0"}, "--frames expects a positive whole number, got '0'"},
        {{"--frames=-3"}, "--frames expects a positive whole number, got '-3'"},
        {{"--frames", "1.5"}, "--frames expects a positive whole number, got '1.5'"},
        {{"--frames", "99999999999"}, "--frames expects a positive whole number, got '99999999999'"},
        {{"--frames"}, "--frames expects a positive whole number, but no value was given"},
        {{"--frames", "--headless"}, "--frames expects a positive whole number, but no value was given"},
        {{"--fixed-dt", "0"}, "--fixed-dt expects seconds per frame, more than 0 and at most 1 (such as 0.0166667), got '0'"},
        {{"--fixed-dt", "1.5"}, "--fixed-dt expects seconds per frame, more than 0 and at most 1 (such as 0.0166667), got '1.5'"},
        {{"--fixed-dt=nan"}, "--fixed-dt expects seconds per frame, more than 0 and at most 1 (such as 0.0166667), got 'nan'"},
        {{"--seed", "-1"}, "--seed expects a whole number from 0 to 18446744073709551615, got '-1'"},
        {{"--seed", "18446744073709551616"}, "--seed expects a whole number from 0 to 18446744073709551615, got '18446744073709551616'"},
        {{"--size", "63x960"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '63x960'"},
        {{"--size", "540x8193"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '540x8193'"},
        {{"--size", "540"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '540'"},
        {{"--size=540x960x2"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '540x960x2'"},
        // Window shapes whose drawing area could not hold or store a picture.
        {{"--size", "4096x256"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '4096x256'"},
        {{"--size", "63x160"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '63x160'"},
        {{"--size", "64x161"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '64x161'"},
        {{"--size", "8192x2047"}, "--size expects WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960), got '8192x2047'"},
        {{"--script="}, "--script expects a FILE of scripted input, got ''"},
        {{"--dump-scene"}, "--dump-scene expects a PATH for the scene dump, but no value was given"},
        {{"--headless=yes"}, "--headless takes no value, got '--headless=yes'"},
        {{"--headless", "--bogus=3"}, "unknown option '--bogus' (see --help)"},
        {{"--frames", "5", "stray"}, "unexpected argument 'stray'; options start with -- (see --help)"},
        {{"-h"}, "unexpected argument '-h'; options start with -- (see --help)"},
    };
    for (const ErrorCase& c : cases) {
        // All rows share one test, so the trace tells which one failed.
        SCOPED_TRACE(c.Message);
        auto result = Parse(c.Args);
        ASSERT_TRUE(std::holds_alternative<OptionsError>(result));
        EXPECT_EQ(std::get<OptionsError>(result).message, c.Message);
    }
}

TEST(OptionsTest, FoldersDefaultFromTheEnvironment)
{
    struct Case {
        Environment Env;
        std::vector<const char*> Args;
        const char* DataDir;
        const char* PicturesDir;
    };
    // The data folder from the environment gets the program's name appended, but one given by
    // option is used as it stands. A trailing slash on the home folder isn't doubled, and an empty
    // home becomes ".".
    const Case cases[] = {
        {{"/home/ann", "/xdg/data", "/xdg/pics"}, {}, "/xdg/data/colour-meadow", "/xdg/pics"},
        {{"/home/ann/", "", ""}, {}, "/home/ann/.local/share/colour-meadow", "/home/ann/Pictures"},
        {{"/home/ann", "/xdg/data", "/xdg/pics"}, {"--data-dir", "/mine", "--pictures-dir=/photos"}, "/mine", "/photos"},
        {{"", "", ""}, {}, "./.local/share/colour-meadow", "./Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DataDir);
        auto result = Parse(c.Args, c.Env);
        ASSERT_TRUE(std::holds_alternative<Options>(result));
        EXPECT_EQ(std::get<Options>(result).dataDir, c.DataDir);
        EXPECT_EQ(std::get<Options>(result).picturesDir, c.PicturesDir);
    }
}

}
