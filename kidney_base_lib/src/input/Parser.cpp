/*
 * Base of the pool readers: a subclass supplies ReadEntries, and Parse wraps the entries it
 * returns, together with the parser's id mapper, into a new InputData. The id mapper is made once
 * per parser, so every InputData one parser returns shares the same mapper, which the readers fill
 * as they add entries.
 */
#include "input/Parser.h"

#include <filesystem>
#include <fstream>

#include "frame/CheckedRead.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

Parser::Parser() : idMapperManager_(std::make_shared<IdMapperManager>()) {}

std::shared_ptr<InputData> Parser::ParseStream(std::istream& in) { return Parse(in); }

void Parser::OpenInputFile(const std::string& fileName, std::ifstream& in) {
    std::error_code error;
    // A directory opens as a stream but reads as an empty file.
    if (!std::filesystem::is_directory(fileName, error)) {
        // Binary mode passes the bytes on without newline translation, so the readers handle
        // carriage returns themselves.
        in.open(fileName, std::ios::in | std::ios::binary);
    }
    if (!in.is_open()) {
        KRAISE("Cannot find file " + fileName);
    }
    CheckedRead::RaiseOnFailure(in);
}

void Parser::FailRead(const std::string& fileName, const std::ios_base::failure& failure) {
    KRAISE(CheckedRead::Message("Cannot read file " + fileName, failure));
}

std::shared_ptr<InputData> Parser::ParseFile(const std::string& fileName) {
    return ReadInputFile(fileName, [this](std::istream& in) { return Parse(in); });
}

std::shared_ptr<InputData> Parser::Parse(std::istream& in) {
    CheckedRead::RaiseOnFailure(in);
    KLOG(INFO) << "Starting to parse file....";
    auto entries = ReadEntries(in);
    auto input = std::make_shared<InputData>();
    input->SetIdMapperManager(idMapperManager_);
    input->SetEntries(entries);
    KLOG(INFO) << "Finished parsing file....";
    return input;
}
