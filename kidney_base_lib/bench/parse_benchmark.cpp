// Reads a generated pool in each input form and builds the filtered exchange
// list from it, printing sizes and seconds.  Usage:
//     parse_benchmark [donors] [arcs per donor] [altruistic share]
// (defaults 2000, 250, 0.05: about 500,000 arcs).  Build in Release.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "graph/AltruisticEntryGenerator.h"
#include "graph/FilteredExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/Log.h"
#include "input/Parser.h"
#include "input/ParserFactory.h"

namespace {

// One generated donor; a paired donor's own patient has the same id as the donor.
struct Donor {
    int id;
    bool altruistic;
    int age;
    std::vector<std::pair<int, double>> matches;  // (recipient patient, score)
};

// Patient i belongs to donor i (paired donors only); recipients are drawn
// among the paired patients.
std::vector<Donor> Generate(int donors, int arcsPerDonor, double altruisticShare) {
    // The seed is fixed at 1, so the same arguments always give the same pool, and all three
    // forms, as well as repeated runs, parse identical data.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> age(18, 75);
    std::vector<Donor> pool;
    // Each other id becomes a recipient with chance p. With the defaults, p is 250/2000 = 0.125,
    // which gives about 0.125 × 1999 ≈ 250 matches per donor.
    const double p = static_cast<double>(arcsPerDonor) / donors;
    for (int d = 1; d <= donors; ++d) {
        // Altruistic donors still get matches, and recipients range over every other id from 1 to
        // donors.
        Donor donor{d, unit(random) < altruisticShare, age(random), {}};
        for (int r = 1; r <= donors; ++r) {
            if (r != d && unit(random) < p) {
                // The score is u scaled to the range 0..100 and rounded to two decimals; for
                // example, u = 0.123456 gives 12.35.
                donor.matches.emplace_back(r, std::round(unit(random) * 10000.0) / 100.0);
            }
        }
        pool.push_back(std::move(donor));
    }
    return pool;
}

// Writes one object keyed by donor id. A paired donor names its patient in sources, while an
// altruistic donor carries altruistic: true instead.
void WriteJson(const std::vector<Donor>& pool, const std::string& path) {
    std::ofstream out(path);
    out << "{\"data\": {\n";
    for (size_t i = 0; i < pool.size(); ++i) {
        const Donor& d = pool[i];
        out << "\"" << d.id << "\": {\"dage\": " << d.age;
        if (d.altruistic) out << ", \"altruistic\": true";
        else out << ", \"sources\": [" << d.id << "]";
        out << ", \"matches\": [";
        for (size_t m = 0; m < d.matches.size(); ++m) {
            out << (m ? ", " : "") << "{\"recipient\": " << d.matches[m].first << ", \"score\": " << d.matches[m].second
                << "}";
        }
        // No comma is written after the last entry, because JSON does not allow a trailing comma.
        out << "]}" << (i + 1 < pool.size() ? ",\n" : "\n");
    }
    out << "}}\n";
}

// Holds the same content as WriteJson, with one entry element per line.
void WriteXml(const std::vector<Donor>& pool, const std::string& path) {
    std::ofstream out(path);
    out << "<data>\n";
    for (const Donor& d : pool) {
        out << "<entry donor_id=\"" << d.id << "\"><dage>" << d.age << "</dage>";
        if (d.altruistic) out << "<altruistic>true</altruistic>";
        else out << "<sources><source>" << d.id << "</source></sources>";
        out << "<matches>";
        for (const auto& m : d.matches) {
            out << "<match><recipient>" << m.first << "</recipient><score>" << m.second << "</score></match>";
        }
        out << "</matches></entry>\n";
    }
    out << "</data>\n";
}

// Each line holds donor, recipient, score and age for one arc. This form has no way to mark an
// altruistic donor, so their arcs are left out and it parses fewer arcs than the other two forms.
void WriteTab(const std::vector<Donor>& pool, const std::string& path) {
    std::ofstream out(path);
    for (const Donor& d : pool) {
        if (d.altruistic) continue;
        for (const auto& m : d.matches) out << d.id << "\t" << m.first << "\t" << m.second << "\t" << d.age << "\n";
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ru_maxrss is the peak of the whole process, so each form's figure also covers generation and the
// earlier forms; the value is truncated to whole megabytes.
long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    Log::FileName = "";
    const int donors = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int arcsPerDonor = argc > 2 ? std::atoi(argv[2]) : 250;
    const double altruisticShare = argc > 3 ? std::atof(argv[3]) : 0.05;
    const auto pool = Generate(donors, arcsPerDonor, altruisticShare);
    // Putting the pid in the name keeps concurrent runs from writing to the same files.
    const std::string base = "/tmp/kidney_parse_benchmark_" + std::to_string(::getpid());
    const struct {
        const char* form;
        void (*write)(const std::vector<Donor>&, const std::string&);
    } forms[] = {{"json", WriteJson}, {"xml", WriteXml}, {"txt", WriteTab}};

    for (const auto& form : forms) {
        const std::string path = base + "." + form.form;
        form.write(pool, path);
        // Opening the file at its end makes tellg return its size in bytes.
        std::ifstream sized(path, std::ios::ate | std::ios::binary);
        const double megabytes = static_cast<double>(sized.tellg()) / 1e6;

        // Parsing is timed separately from the altruistic-entry generation and the list building
        // below.
        auto start = std::chrono::steady_clock::now();
        auto input = ParserFactory::ParseFile(path);
        const double parse = Seconds(start);
        const size_t parsed = input->GetEntries()->size();

        start = std::chrono::steady_clock::now();
        // The generator adds entries to the input, so the second arc count printed can exceed the
        // parsed count.
        AltruisticEntryGenerator().Generate(input);
        FilteredExchangeList list(input->GetEntries(), input->GetIdMapperManager());
        const double build = Seconds(start);

        std::printf(
            "%-4s %7.1f MB  %8zu arcs parsed in %6.3f s;  %8zu arcs with altruistic ones, "
            "%8d kept, %5d participants, filtered list built in %6.3f s; peak %ld MB\n",
            form.form, megabytes, parsed, parse, input->GetEntries()->size(), list.GetEntryCount(),
            list.GetParticipantCount(), build, PeakMegabytes());
        // Each file is deleted once it has been measured, so only one form is on disk at a time.
        std::remove(path.c_str());
    }
    return 0;
}
