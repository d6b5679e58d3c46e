#include "engine/net/http.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/core/dynlib.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace eng {
namespace {

// libcurl and the many libraries it brings are opened at the first request: most runs send none.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_wait) multi_wait = nullptr;
    decltype(&::curl_multi_timeout) multi_timeout = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    bool ok = false;
};

// Null when libcurl cannot be had (logged once).
const Curl* curl() {
    static const Curl api = [] {
        Curl c;
        DynLibrary lib("libcurl.so.4");
        c.ok = lib.ok() && lib.get("curl_global_init", c.global_init) &&
               lib.get("curl_multi_init", c.multi_init) &&
               lib.get("curl_multi_cleanup", c.multi_cleanup) &&
               lib.get("curl_multi_add_handle", c.multi_add_handle) &&
               lib.get("curl_multi_remove_handle", c.multi_remove_handle) &&
               lib.get("curl_multi_perform", c.multi_perform) &&
               lib.get("curl_multi_wait", c.multi_wait) &&
               lib.get("curl_multi_timeout", c.multi_timeout) &&
               lib.get("curl_multi_info_read", c.multi_info_read) &&
               lib.get("curl_multi_strerror", c.multi_strerror) &&
               lib.get("curl_easy_init", c.easy_init) &&
               lib.get("curl_easy_cleanup", c.easy_cleanup) &&
               lib.get("curl_easy_setopt", c.easy_setopt) &&
               lib.get("curl_easy_getinfo", c.easy_getinfo) &&
               lib.get("curl_easy_strerror", c.easy_strerror) &&
               lib.get("curl_slist_append", c.slist_append) &&
               lib.get("curl_slist_free_all", c.slist_free_all);
        if (c.ok) c.global_init(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return api.ok ? &api : nullptr;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (!isTokenChar(c)) return false;
    }
    return true;
}

bool hasControlChar(std::string_view s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Why a request cannot be sent, or null when it can.
const char* refusal(const Http::Request& req) {
    if (!startsWithNoCase(req.url, "http://") && !startsWithNoCase(req.url, "https://")) {
        return "only http and https addresses are allowed";
    }
    if (hasControlChar(req.url)) return "the address contains control characters";
    if (!isToken(req.method)) return "not a valid method";
    for (const auto& [name, value] : req.headers) {
        if (!isToken(name)) return "not a valid header name";
        if (hasControlChar(value))
            return "a header value contains a line break or control character";
    }
    return nullptr;
}

// The address without its query and fragment, for error reports: tokens
// often travel in the query.
std::string withoutQuery(std::string_view url) {
    return std::string(url.substr(0, url.find_first_of("?#")));
}

// A body as JSON, or null. Quiet: what the reply was is the caller's to say. Values nested past
// kMaxJsonDepth are never built (they would cost their destruction's stack).
std::shared_ptr<const Json> decodeBody(const std::string& body) {
    bool tooDeep = false;
    const Json::parser_callback_t keep = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    };
    Json j = Json::parse(body, keep, /*allow_exceptions=*/false);
    if (tooDeep || j.is_discarded()) return nullptr;
    return std::make_shared<const Json>(std::move(j));
}

// One body handed to the decoding thread; the transfer and the thread share it, so a request
// cancelled meanwhile frees nothing the thread still reads.
struct DecodeJob {
    std::string body;
    std::shared_ptr<const Json> json;
    std::atomic<bool> done{false};
};

}  // namespace

// Decodes bodies one after another on its own thread, in the order they came.
class Http::Decoder {
public:
    Decoder() : thread_([this] { run(); }) {}
    ~Decoder() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void add(std::shared_ptr<DecodeJob> job) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock<std::mutex> lock(mu_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->json = decodeBody(job->body);
            job->done.store(true, std::memory_order_release);
        }
    }

    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest exists
};

struct Http::Transfer {
    Id id = 0;
    CURLM* multi = nullptr;  // set while attached to it
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    Callback onDone;
    std::string method;
    std::string url;
    std::string requestBody;  // curl reads it in place
    Response response;
    std::size_t maxBody = kMaxBodyBytes;
    bool decodeJson = false;
    std::shared_ptr<DecodeJob> decoding;  // while the body is being decoded
    std::size_t* held = nullptr;          // the Http's count of what replies hold
    std::size_t heldLimit = kMaxHeldBytes;
    std::size_t mine = 0, headerBytes = 0;
    std::string tooLarge;  // why the reply was cut off, when it was
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        detach();
        if (easy) curl()->easy_cleanup(easy);
        if (headerList) curl()->slist_free_all(headerList);
        release();
    }

    void detach() {
        if (multi && easy) curl()->multi_remove_handle(multi, easy);
        multi = nullptr;
    }

    void release() {
        if (held) *held -= mine;
        mine = 0;
    }

    void refuse() {
        release();
        std::string().swap(response.body);
    }

    void fail(std::string text) {
        response = Response{};
        response.isError = true;
        response.errorText = std::move(text);
        release();
    }

    // Counts `n` more bytes against the reply's own limit and what all replies hold; false (with
    // the reason) when they do not fit. A refused reply lets go of what it held at once: its
    // transfer ends only at the next step of the multi handle, and until then the other replies
    // of the same step would be measured against bytes that are no longer wanted.
    bool take(std::size_t n, std::size_t have, std::size_t limit, const char* what) {
        if (have + n > limit) {
            tooLarge = std::string(what) + " larger than " + std::to_string(limit) + " bytes";
            refuse();
            return false;
        }
        if (held && *held + n > heldLimit) {
            tooLarge = "the replies under way would hold more than " + std::to_string(heldLimit) +
                       " bytes";
            refuse();
            return false;
        }
        mine += n;
        if (held) *held += n;
        return true;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // A zero return aborts the transfer with CURLE_WRITE_ERROR.
        if (!t->take(n, t->response.body.size(), t->maxBody, "the reply is")) return 0;
        t->response.body.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (!t->take(n, t->headerBytes, kMaxHeaderBytes, "the reply's headers are")) return 0;
        t->headerBytes += n;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new reply begins (after a redirect or a 100 Continue): only the
            // last one's headers count.
            t->response.headers.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
        }
        return n;
    }
};

// The transfer engine is started by the first request.
Http::Http(std::size_t maxHeldBytes)
    : maxHeld_(maxHeldBytes), alive_(std::make_shared<bool>(true)) {}

Http::~Http() {
    *alive_ = false;
    decoder_.reset();    // waits for the body being decoded, if any
    transfers_.clear();  // detaches each handle before cleaning it up
    if (multi_) curl()->multi_cleanup(static_cast<CURLM*>(multi_));
}

void Http::setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

Http::Id Http::request(Request req, Callback onDone) {
    const Id id = nextId_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->onDone = std::move(onDone);
    t->method = req.method;
    t->url = req.url;
    t->maxBody = std::min(req.maxBodyBytes, kMaxBodyBytes);
    t->decodeJson = req.decodeJson;
    t->held = &held_;
    t->heldLimit = maxHeld_;

    auto refuse = [&](std::string why) {
        log("http: " + printable(req.method) + " " + printable(withoutQuery(req.url)) +
            " not sent: " + why);
        t->fail(std::move(why));
        transfers_.emplace(id, std::move(t));
        ready_.push_back(id);
        return id;
    };

    if (const char* why = refusal(req)) return refuse(why);
    const Curl* api = curl();
    if (api && !multi_ && !triedStart_) {
        triedStart_ = true;
        multi_ = api->multi_init();
        if (!multi_) log("http: cannot start the transfer engine; every request will fail");
    }
    if (!multi_) return refuse("the transfer engine is not available");
    t->easy = api->easy_init();
    if (!t->easy) return refuse("cannot create a transfer");

    CURL* e = t->easy;
    const long timeout = req.timeoutMs > 0 ? req.timeoutMs : 30000;
    api->easy_setopt(e, CURLOPT_URL, req.url.c_str());
    api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
    api->easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
    api->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // Certificates are always checked (curl's defaults, stated so nobody turns
    // them off by accident).
    api->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!req.caFile.empty()) api->easy_setopt(e, CURLOPT_CAINFO, req.caFile.c_str());
    api->easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    // A reply that announces a larger body is refused before any of it comes.
    api->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
    api->easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    api->easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    api->easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    api->easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    api->easy_setopt(e, CURLOPT_PRIVATE, t.get());

    t->requestBody = std::move(req.body);
    const bool hasBody = !t->requestBody.empty();
    auto sendBody = [&] {
        api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->requestBody.size()));
        api->easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
    };
    if (req.method == "GET" && !hasBody) {
        api->easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
        api->easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (req.method == "POST") {
        sendBody();
    } else {
        api->easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        if (hasBody) sendBody();
    }

    bool hasExpect = false;
    for (const auto& [name, value] : req.headers) {
        if (strcasecmp(name.c_str(), "Expect") == 0) hasExpect = true;
        // "Name;" is curl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = api->slist_append(t->headerList, line.c_str());
    }
    // Without this curl may wait for "100 Continue" before sending a large body.
    if (!hasExpect) t->headerList = api->slist_append(t->headerList, "Expect:");
    api->easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (api->multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        return refuse("cannot start the transfer");
    }
    t->multi = static_cast<CURLM*>(multi_);
    transfers_.emplace(id, std::move(t));
    return id;
}

bool Http::cancel(Id id) { return transfers_.erase(id) > 0; }

void Http::decode(Transfer& t) {
    if (!decoder_ && !decoderFailed_) {
        try {
            decoder_ = std::make_unique<Decoder>();
        } catch (const std::exception& ex) {
            decoderFailed_ = true;
            log(std::string("http: no decoding thread (") + ex.what() +
                "); replies are decoded in the frame");
        }
    }
    if (!decoder_) {
        t.response.json = decodeBody(t.response.body);
        return;
    }
    t.decoding = std::make_shared<DecodeJob>();
    t.decoding->body = std::move(t.response.body);
    t.response.body.clear();
    decoder_->add(t.decoding);
}

void Http::poll() {
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);

    if (multi) {
        const Curl* api = curl();
        // Transfers that only wait cost one poll of all their sockets, not a pass over each:
        // curl is driven when a socket is ready or one of its timers (a new transfer, a
        // time-out) is due.
        int ready = 0;
        long dueInMs = -1;
        bool due = api->multi_wait(multi, nullptr, 0, 0, &ready) != CURLM_OK || ready > 0;
        if (!due) due = api->multi_timeout(multi, &dueInMs) != CURLM_OK || dueInMs == 0;
        int running = 0;
        if (due) {
            if (CURLMcode rc = api->multi_perform(multi, &running); rc != CURLM_OK)
                log(std::string("http: transfer engine error: ") + api->multi_strerror(rc));
        }
        int left = 0;
        while (CURLMsg* msg = api->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            api->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode result = msg->data.result;  // msg is invalid after the removal
            if (!t) continue;
            t->detach();
            if (result == CURLE_OK) {
                long status = 0;
                api->easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                t->response.status = static_cast<int>(status);
                if (t->decodeJson && !t->response.body.empty()) decode(*t);
            } else if (!t->tooLarge.empty()) {
                t->fail(t->tooLarge);
            } else if (result == CURLE_FILESIZE_EXCEEDED) {
                t->fail("the reply is larger than " + std::to_string(t->maxBody) + " bytes");
            } else {
                std::string text = api->easy_strerror(result);
                if (t->errbuf[0]) text += std::string(": ") + t->errbuf;
                t->fail(std::move(text));
            }
            ready_.push_back(t->id);
        }
    }

    if (ready_.empty()) return;
    std::vector<Id> ready;
    ready.swap(ready_);
    const auto alive = alive_;
    for (auto at = ready.begin(); at != ready.end(); ++at) {
        auto it = transfers_.find(*at);
        if (it == transfers_.end()) continue;  // cancelled by an earlier callback
        if (const auto& job = it->second->decoding) {
            if (!job->done.load(std::memory_order_acquire)) {
                // Replies keep the order they finished in: this one and those after it wait.
                ready_.insert(ready_.begin(), at, ready.end());
                return;
            }
            it->second->response.body = std::move(job->body);
            it->second->response.json = job->json;
            it->second->decoding.reset();
        }
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        // Its bytes leave the count before the callback, which may destroy this Http and the count.
        t->release();
        t->held = nullptr;
        if (!t->onDone) continue;

        std::string message;
        try {
            t->onDone(t->response);
        } catch (const std::exception& ex) {
            message = ex.what();
            if (message.empty()) message = "exception";
        } catch (...) {
            message = "unknown exception";
        }
        if (!*alive) return;  // the callback destroyed this Http
        if (message.empty()) continue;

        std::string trace = "in the reply callback of " + t->method + " " + withoutQuery(t->url);
        if (errorHook_) {
            try {
                errorHook_(message, trace);
            } catch (...) {
                log("http: the error hook threw while reporting: " + printable(message));
            }
            if (!*alive) return;
        } else {
            log("http: callback failed: " + printable(message) + " (" + printable(trace) + ")");
        }
    }
}

}  // namespace eng
