/*
 * Runs chromedriver as a child process and steers a headless Chromium through it with JSON over
 * plain HTTP on loopback. The constructor starts the driver, waits for it to answer and opens one
 * session, whose id goes into the path of every later command; if this fails, problem_ says why.
 * Commands pass through Http, which opens a new connection for each request and returns the body
 * of the answer. Failed commands do not throw for an error reply: they show up as empty or false
 * results, so callers have to check what they get.
 */
#include "WebDriver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Loopback.h"

namespace {

// The WebDriver standard returns an element as an object with this one fixed key, whose value is
// the element's id.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// The file descriptor for a socket, closed with the object.
class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Header names may come in any case, so they are searched in a lower-case copy; the body is left
// out and stays as it was.
std::string LowerHead(const std::string& response, size_t end) {
    std::string head = response.substr(0, end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head;
}

// The body of an HTTP/1.1 answer, chunked or not.
std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    if (end == std::string::npos) return {};
    const std::string head = LowerHead(response, end);
    std::string body = response.substr(end + 4);
    if (head.find("transfer-encoding: chunked") == std::string::npos) return body;
    std::string whole;
    size_t at = 0;
    while (at < body.size()) {
        const size_t line = body.find("\r\n", at);
        if (line == std::string::npos) break;
        // Chunk sizes are hexadecimal. For 5, a line break, hello and a line break, the size line
        // ends at 1, the data starts at 3 and the next chunk at 1 + 2 + 5 + 2 = 10. A chunk of
        // size zero ends the body.
        const size_t size = std::stoul(body.substr(at, line - at), nullptr, 16);
        if (size == 0) break;
        whole += body.substr(line + 2, size);
        at = line + 2 + size + 2;
    }
    return whole;
}

// Whether the answer has come whole: chromedriver keeps the connection open after it.
bool Whole(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const std::string head = LowerHead(response, end);
    const size_t length = head.find("content-length:");
    // Counts only the bytes after the blank line, which is four bytes long itself; 15 is the
    // length of the header name with its colon.
    if (length != std::string::npos)
        return response.size() - end - 4 >= std::stoul(head.substr(length + 15));
    if (head.find("transfer-encoding: chunked") != std::string::npos)
        return response.size() >= 5 && response.compare(response.size() - 5, 5, "0\r\n\r\n") == 0;
    // With neither header the end cannot be told from the text, so Http reads on until the
    // connection closes.
    return false;
}

// One request to a server on loopback, the connection closed after it; the answer's
// body, or empty when there was none.
std::string Http(int port, const char* method, const std::string& path, const std::string& body) {
    Socket socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return {};
    const std::string request = std::string(method) + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // send may take only part of the request, so the rest is offered again until nothing is left.
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(socket.fd(), request.data() + sent, request.size() - sent, 0);
        if (n <= 0) return {};
        sent += static_cast<size_t>(n);
    }
    std::string response;
    char buffer[65536];
    // Whole is tested before each recv: once the answer is complete, another recv could wait on a
    // connection that stays open.
    for (ssize_t n; !Whole(response) && (n = recv(socket.fd(), buffer, sizeof(buffer), 0)) > 0;)
        response.append(buffer, static_cast<size_t>(n));
    return Body(response);
}

}  // namespace

WebDriver::WebDriver() : port_(loopback::FreePort()) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zep-chromium-XXXXXX";
    profile_ = mkdtemp(pattern);
    driver_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/chromedriver", "--port=" + std::to_string(port_)},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + profile_});
    bool listening = false;
    // Up to 100 tries with pauses of 100 ms, so about ten seconds of waiting. Any non-empty answer
    // to /status counts as started.
    for (int i = 0; i < 100 && !listening; ++i) {
        listening = !Http(port_, "GET", "/status", "").empty();
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!listening) {
        problem_ = "chromedriver did not start";
        return;
    }
    // The machine's network is closed: Chromium is kept from reaching out on its own.
    QJsonArray args;
    for (const char* arg :
         {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
          "--disable-background-networking", "--disable-component-update", "--disable-sync",
          "--disable-dev-shm-usage", "--window-size=1280,900"})
        args.append(arg);
    args.append(QString::fromStdString("--user-data-dir=" + profile_ + "/profile"));
    QJsonObject options{{"binary", "/usr/bin/chromium"}, {"args", args}};
    QJsonObject always{{"browserName", "chrome"}, {"goog:chromeOptions", options}};
    QJsonObject capabilities{{"alwaysMatch", always}};
    QJsonObject body{{"capabilities", capabilities}};
    const QJsonObject answer = Call("POST", "/session", &body);
    session_ = answer.value("sessionId").toString().toStdString();
    // A refused session has no sessionId; the answer then carries the driver's error, which is
    // passed on in full.
    if (session_.empty())
        problem_ = "no browser session: " +
                   QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString();
}

// The order matters: the session is ended while the driver can still take the request, then the
// driver goes, and only then is the profile folder they used removed. Errors in the removal are
// ignored, so none is thrown from a destructor.
WebDriver::~WebDriver() {
    if (!session_.empty()) Call("DELETE", "/session/" + session_, nullptr);
    driver_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

// Returns the value member when it is an object, otherwise an empty object. Script and Screenshot
// therefore call Http themselves, because their value may be a plain string, number or boolean.
QJsonObject WebDriver::Call(const char* method, const std::string& path, const QJsonObject* body) {
    const std::string text =
        body ? QJsonDocument(*body).toJson(QJsonDocument::Compact).toStdString() : "";
    const QJsonDocument answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(Http(port_, method, path, text)));
    return answer.object().value("value").toObject();
}

QJsonObject WebDriver::SessionCall(const char* method, const std::string& path,
                                   const QJsonObject* body) {
    return Call(method, "/session/" + session_ + path, body);
}

void WebDriver::Go(const std::string& url) {
    QJsonObject body{{"url", QString::fromStdString(url)}};
    SessionCall("POST", "/url", &body);
}

// The script is the body of a function, so without a return it yields null. Entries of args reach
// it as arguments[0] and onwards.
QJsonValue WebDriver::Script(const std::string& script, const QJsonArray& args) {
    QJsonObject body{{"script", QString::fromStdString(script)}, {"args", args}};
    const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(
        Http(port_, "POST", "/session/" + session_ + "/execute/sync", text)));
    return answer.object().value("value");
}

bool WebDriver::WaitFor(const std::string& script, int timeoutMs, const QJsonArray& args) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // A script that throws yields an error object, which toBool reads as false, so an element
        // that is not there yet simply means another try.
        if (Script(script, args).toBool()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Empty when nothing matches, since the error reply lacks the element key.
std::string WebDriver::Find(const std::string& selector) {
    QJsonObject body{{"using", "css selector"}, {"value", QString::fromStdString(selector)}};
    return SessionCall("POST", "/element", &body).value(kElementKey).toString().toStdString();
}

void WebDriver::Click(const std::string& element) {
    // The standard wants a JSON object with a POST even when there is nothing to say, so an empty
    // one is sent.
    QJsonObject body;
    SessionCall("POST", "/element/" + element + "/click", &body);
}

// Adds to what the field holds. Special keys travel in the same text as private-use characters,
// such as U+E003 for Backspace.
void WebDriver::Type(const std::string& element, const std::string& text) {
    QJsonObject body{{"text", QString::fromStdString(text)}};
    SessionCall("POST", "/element/" + element + "/value", &body);
}

// Goes to the element that has the focus; with none, the keys are dropped without an error.
void WebDriver::Press(const std::string& keys) {
    const std::string active =
        SessionCall("GET", "/element/active").value(kElementKey).toString().toStdString();
    if (!active.empty()) Type(active, keys);
}

bool WebDriver::Screenshot(const std::string& pngPath) {
    // The picture arrives as base64 text in the value member. A failed request decodes to nothing:
    // the file is still created, but empty, and the result is false.
    const QByteArray png = QByteArray::fromBase64(
        QJsonDocument::fromJson(QByteArray::fromStdString(
                                    Http(port_, "GET", "/session/" + session_ + "/screenshot", "")))
            .object()
            .value("value")
            .toString()
            .toLatin1());
    std::ofstream out(pngPath, std::ios::binary);
    out.write(png.constData(), png.size());
    return !png.isEmpty() && out.good();
}
