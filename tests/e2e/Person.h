#pragma once

#include <string>
#include <vector>

// The person at the display: keystrokes and clicks through the X server, as a
// keyboard and a mouse make them (xdotool), into whichever window has the focus.
class Person {
public:
    explicit Person(std::string display) : display_(std::move(display)) {}

    // Gives the window the input focus, as clicking its title would; false when
    // it does not take it in time.
    bool Focus(const std::string& window);
    // Waits, doing nothing, until the window has the focus; false when it never does.
    bool WaitForFocus(const std::string& window);
    // Key names as X knows them: "Return", "Tab", "alt+space", "shift+Tab".
    void Press(const std::vector<std::string>& keys);
    void Type(const std::string& text);
    // Clicks at a point given in the window's own pixels.
    void Click(const std::string& window, int x, int y, int clicks = 1);
    // Moves the pointer to a point of the screen, clicking nothing.
    void MovePointer(int x, int y);
    // The window's size in pixels.
    bool Size(const std::string& window, int& width, int& height);

private:
    bool HasFocus(const std::string& window);
    int Xdotool(std::vector<std::string> args, std::string* output = nullptr);

    std::string display_;
};
