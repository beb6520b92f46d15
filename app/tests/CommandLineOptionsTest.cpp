/*
 * Tests CommandLineOptions::Parse through an in-memory error stream: the getters' defaults, the
 * spellings it accepts, the exact message for each rejection, and the values the two contexts
 * take, including the errors only CreateAlgorithmContext raises.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "frame/AlgorithmContext.h"
#include "CommandLineOptions.h"
#include "frame/DisplayContext.h"
#include "frame/KidneyException.h"

namespace {

struct Parsed {
    bool ok;
    std::string err;
};

// The program name goes first because parse_command_line skips argv[0]; the pointers stay valid
// because args outlives the Parse call.
Parsed ParseArgs(CommandLineOptions& options, std::vector<std::string> args) {
    args.insert(args.begin(), "kidney_exchange");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream err;
    const bool ok = options.Parse(static_cast<int>(argv.size()), argv.data(), err);
    return {ok, err.str()};
}

TEST(CommandLineOptionsTest, DefaultsComeFromTheGetters) {
    CommandLineOptions options;
    ASSERT_TRUE(ParseArgs(options, {"-i", "pool.json"}).ok);
    EXPECT_EQ(options.Input(), "pool.json");
    EXPECT_EQ(options.Output(), "");
    EXPECT_EQ(options.Type(), "xml");
    EXPECT_EQ(options.Format(), "peltov1");
    EXPECT_EQ(options.Cycle(), 3);
    EXPECT_EQ(options.Altruistic(), 1);
}

TEST(CommandLineOptionsTest, AcceptsLongShortAttachedAndPrefixedForms) {
    CommandLineOptions options;
    // This covers an attached short value ("-ofile.out"), a long-option prefix ("--ty"), Type
    // lowercasing "JSON" while Format keeps "PELTOV1", and "-a 0" passing Parse.
    ASSERT_TRUE(ParseArgs(options,
                          {"--input=p.xml", "-ofile.out", "--ty", "JSON", "-c", "12", "--format", "PELTOV1", "-a", "0"})
                    .ok);
    EXPECT_EQ(options.Input(), "p.xml");
    EXPECT_EQ(options.Output(), "file.out");
    EXPECT_EQ(options.Type(), "json");
    EXPECT_EQ(options.Format(), "PELTOV1");
    EXPECT_EQ(options.Cycle(), 12);
    EXPECT_EQ(options.Altruistic(), 0);
}

TEST(CommandLineOptionsTest, RejectsWithTheirMessages) {
    // "-a two" fails conversion and "-i" lacks its value, yet both get the generic unknown-option
    // message.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-i", "p", "-t", "html"}, "Unknown input type (html) this must be one of xml or json\n"},
        {{"-i", "p", "-c", "1"}, "Invalid value for the maximum number of cycles, it must be greater than 1\n"},
        {{"-i", "p", "-x"}, "Unknown option \n"},
        {{"-i", "p", "-a", "two"}, "Unknown option \n"},
        {{"-i"}, "Unknown option \n"},
    };
    for (const auto& testCase : cases) {
        CommandLineOptions options;
        Parsed parsed = ParseArgs(options, testCase.first);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.err, testCase.second);
    }
    // No arguments, help given with an input, and a missing input all print the usage, which
    // starts with the description's caption.
    for (const std::vector<std::string>& help : {std::vector<std::string>{}, {"-h", "-i", "p"}, {"-c", "3"}}) {
        CommandLineOptions options;
        Parsed parsed = ParseArgs(options, help);
        EXPECT_FALSE(parsed.ok);
        EXPECT_THAT(parsed.err, ::testing::StartsWith("Allowed options:\n"));
        EXPECT_THAT(parsed.err, ::testing::HasSubstr("-i [ --input ] arg"));
    }
}

TEST(CommandLineOptionsTest, ContextsCarryTheOptionsAndReportBadOnes) {
    CommandLineOptions options;
    // "Json" is lowercased before it reaches either context.
    ASSERT_TRUE(ParseArgs(options, {"-i", "p", "-t", "Json", "-f", "peltov2", "-c", "4", "-a", "2"}).ok);
    auto context = options.CreateAlgorithmContext();
    EXPECT_EQ(context->GetAltruisticChainLength(), 2);
    EXPECT_EQ(context->GetMaxCycleSize(), 4);
    EXPECT_EQ(context->GetDisplayTypeName(), "peltov2");
    EXPECT_EQ(context->GetDisplayFormatName(), "json");
    auto display = options.CreateDisplayContext();
    EXPECT_EQ(display->format, "json");
    EXPECT_EQ(display->version, "peltov2");
    EXPECT_EQ(display->maxCycleSize, 4);
    EXPECT_EQ(display->chainLength, 2);

    CommandLineOptions badChain;
    // Parse accepts both bad values; the chain length's message comes out because
    // CreateAlgorithmContext applies it before the format.
    ASSERT_TRUE(ParseArgs(badChain, {"-i", "p", "-a", "6", "-f", "bad"}).ok);
    EXPECT_THROW(
        {
            try {
                badChain.CreateAlgorithmContext();
            } catch (const KidneyException& e) {
                EXPECT_STREQ(e.what(), "Altruistic chain length must be between 1 and 5");
                // Rethrowing lets EXPECT_THROW see the KidneyException after its message is
                // checked.
                throw;
            }
        },
        KidneyException);

    CommandLineOptions badVersion;
    ASSERT_TRUE(ParseArgs(badVersion, {"-i", "p", "-f", "PELTOV1"}).ok);
    // The context rejects the upper-case version that Parse let through.
    EXPECT_THROW(badVersion.CreateAlgorithmContext(), KidneyException);
}

}  // namespace
