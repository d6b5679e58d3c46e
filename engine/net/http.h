#pragma once
// Asynchronous HTTP for the game thread. Transfers run inside libcurl's multi
// interface; poll(), called once per frame, moves them on without blocking and
// delivers each finished reply as a callback on the calling thread. A reply asked
// for as JSON is decoded on a worker thread, so a large one costs the frame nothing.
//
// Not thread-safe: use one Http from one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.h"

namespace eng {

class Http {
public:
    using Id = std::uint64_t;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method = "GET";  // GET, POST, PUT, DELETE, PATCH, HEAD, ...
        std::string url;             // http:// or https:// only
        Headers headers;
        std::string body;
        long timeoutMs = 30000;  // the whole transfer; 0 or less means 30000
        // Certificates to trust instead of the system's (a PEM file); empty: the system's.
        std::string caFile;
        bool followRedirects = true;
        // The largest reply body the caller expects; a larger one fails the request. At most
        // kMaxBodyBytes.
        std::size_t maxBodyBytes = kMaxBodyBytes;
        // Decode the body as JSON (off the calling thread) into Response::json.
        bool decodeJson = false;
    };

    struct Response {
        int status = 0;  // the HTTP status; 0 when the transfer failed
        std::string body;
        Headers headers;  // of the final reply, in the order received
        // A failure below HTTP (refused, timed out, bad URL, ...). An error
        // status such as 404 is a completed reply: isError false, status 404.
        bool isError = false;
        std::string errorText;
        // The decoded body of a request that asked for it; null when the body is empty or not
        // JSON (or nested deeper than kMaxJsonDepth).
        std::shared_ptr<const Json> json;
    };

    using Callback = std::function<void(const Response&)>;
    // Gets what a throwing callback threw: its message and where it happened.
    using ErrorHook = std::function<void(std::string message, std::string trace)>;

    // Replies larger than this fail instead of filling memory.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;
    // The header lines of one reply together.
    static constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 10;
    // What every reply under way or waiting for its callback holds together: a reply that
    // would take more fails.
    static constexpr std::size_t kMaxHeldBytes = std::size_t{64} << 20;

    // `maxHeldBytes`: what the replies under way may hold together.
    explicit Http(std::size_t maxHeldBytes = kMaxHeldBytes);
    // Abandons every transfer; no callback is called.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Starts a request. Its callback comes from a later poll(), exactly once,
    // unless the request is cancelled. A request that cannot be sent (a bad
    // URL or method, a header with a line break) fails through the callback.
    Id request(Request req, Callback onDone);

    // Drops a request; its callback is never called. False when unknown or
    // already delivered.
    bool cancel(Id id);

    // Moves transfers on and calls the callbacks of the finished ones. An
    // exception from a callback goes to the error hook (or the log) and the
    // next reply is delivered as usual.
    void poll();

    void setErrorHook(ErrorHook hook);

    // Requests whose callback is still to come.
    std::size_t pending() const { return transfers_.size(); }
    // The bytes of replies (bodies and headers) held now.
    std::size_t heldBytes() const { return held_; }

private:
    struct Transfer;
    class Decoder;

    // Hands a finished reply's body to the decoding thread.
    void decode(Transfer& t);

    void* multi_ = nullptr;  // CURLM*, made by the first request
    bool triedStart_ = false;
    Id nextId_ = 1;
    std::size_t maxHeld_;
    std::size_t held_ = 0;  // declared before transfers_: each gives its bytes back here
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    std::vector<Id> ready_;  // finished, waiting for their callback (after a decode, if asked)
    std::unique_ptr<Decoder> decoder_;  // made by the first reply to decode
    bool decoderFailed_ = false;
    ErrorHook errorHook_;
    std::shared_ptr<bool> alive_;  // lets poll() notice its Http destroyed by a callback
};

}  // namespace eng
