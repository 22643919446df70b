/*
 * Turns each action into one run of the xdotool command, waited for until it ends. Keys and text
 * name no window and land wherever the focus is, so callers settle the focus first with Focus or
 * WaitForFocus, which poll the X server until it confirms. Clicks and sizes name their window
 * instead.
 */
#include "Person.h"

#include <poll.h>

#include <cstdlib>
#include <sstream>

#include "ChildProcess.h"

int Person::Xdotool(std::vector<std::string> args, std::string* output) {
    args.insert(args.begin(), "xdotool");
    std::vector<std::string> environment = {"DISPLAY=" + display_, "PATH=/usr/bin:/bin"};
    // A session's display lets in only the holders of its cookie.
    if (const char* cookie = std::getenv("XAUTHORITY"))
        environment.push_back(std::string("XAUTHORITY=") + cookie);
    return RunToEnd(args, environment, output);
}

bool Person::HasFocus(const std::string& window) {
    std::string focused;
    Xdotool({"getwindowfocus"}, &focused);
    // The leading "0" lets stoul take an empty answer as 0 where it would otherwise throw; in base
    // 10 it changes no other number.
    return std::stoul("0" + focused) == std::stoul("0" + window);
}

bool Person::WaitForFocus(const std::string& window) {
    // 60 pauses of 30 ms, so at least 1.8 seconds before giving up.
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (HasFocus(window)) return true;
        poll(nullptr, 0, 30);
    }
    return false;
}

bool Person::Focus(const std::string& window) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (HasFocus(window)) return true;
        // A window that is not mapped yet refuses the focus; ask again shortly.
        Xdotool({"windowfocus", window});
        poll(nullptr, 0, 30);
    }
    return false;
}

void Person::Press(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
}

void Person::Type(const std::string& text) {
    // The "--" keeps text that begins with a dash from being read as an option.
    Xdotool({"type", "--delay", "20", "--", text});
}

void Person::Click(const std::string& window, int x, int y, int clicks) {
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
             "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

void Person::MovePointer(int x, int y) {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

bool Person::Size(const std::string& window, int& width, int& height) {
    std::string shell;
    if (Xdotool({"getwindowgeometry", "--shell", window}, &shell) != 0) return false;
    std::istringstream lines(shell);
    std::string line;
    // Zero marks a measure that was not reported, which the return value turns into false.
    width = height = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    return width > 0 && height > 0;
}
