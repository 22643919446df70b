#pragma once

#include <string>
#include <vector>

#include "zepuser/Json.h"

// What a verb did or would do, for the command to print and exit with.
struct Outcome {
    enum Status { kDone = 0, kRefused = 1, kNoAnswer = 3 };

    Status status = kDone;
    bool changed = false;
    std::vector<std::string> messages;
    // What the command prints for people instead of the report, line by line.
    std::vector<std::string> listing;
    Json before = Json::Null();
    Json after = Json::Null();
    // The verb's own members of the report (show's users, check's findings).
    Json report = Json::Object();

    Outcome& Say(std::string message) {
        messages.push_back(std::move(message));
        return *this;
    }
    Outcome& Fail(Status why, std::string message) {
        status = why;
        return Say(std::move(message));
    }
};
