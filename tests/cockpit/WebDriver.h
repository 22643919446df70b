#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <string>

#include "ChildProcess.h"

// A real headless Chromium, driven through chromedriver's WebDriver protocol as a
// person would drive it: clicks and keystrokes go in as input events.
class WebDriver {
public:
    // Starts chromedriver on a free port of loopback and a browser session under it.
    WebDriver();
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    bool Ready() const { return !session_.empty(); }
    const std::string& Problem() const { return problem_; }

    void Go(const std::string& url);
    // Runs script in the page with args (a JSON array); its return value.
    QJsonValue Script(const std::string& script, const QJsonArray& args = {});
    // Polls script until it returns true; false after timeoutMs.
    bool WaitFor(const std::string& script, int timeoutMs = 15000, const QJsonArray& args = {});
    // The first element the CSS selector names; empty when there is none.
    std::string Find(const std::string& selector);
    void Click(const std::string& element);
    void Type(const std::string& element, const std::string& text);
    // Keys pressed on the element that has the focus (WebDriver key codes allowed).
    void Press(const std::string& keys);
    bool Screenshot(const std::string& pngPath);

    // WebDriver's code points for keys.
    static constexpr const char* kEnter = "\xee\x80\x87";
    static constexpr const char* kTab = "\xee\x80\x84";
    static constexpr const char* kEscape = "\xee\x80\x8c";
    static constexpr const char* kDown = "\xee\x80\x95";
    static constexpr const char* kUp = "\xee\x80\x93";
    static constexpr const char* kEnd = "\xee\x80\x90";
    static constexpr const char* kHome = "\xee\x80\x91";
    static constexpr const char* kDelete = "\xee\x80\x97";

private:
    QJsonObject Call(const char* method, const std::string& path, const QJsonObject* body);
    QJsonObject SessionCall(const char* method, const std::string& path,
                            const QJsonObject* body = nullptr);

    int port_ = 0;
    std::unique_ptr<ChildProcess> driver_;
    std::string session_;
    std::string problem_;
    std::string profile_;
};
