/*
 * Serves scripted replies from a background thread while the test thread changes the script and
 * reads the log; one mutex guards what both sides touch. A request is logged, checked for
 * credentials, matched by exact path to a queue of replies, and answered after an optional wait
 * made outside the lock. The constructor binds the port and waits for the listener, so the base
 * address can be used straight away. Stopping first frees the held replies and then joins the
 * thread, and the destructor does the same.
 */
#pragma once
// A local game server for the tests of the online services: cpp-httplib on 127.0.0.1, started
// and stopped by the test itself, plain or TLS with a certificate made for this run only. It
// answers every request of the game-server interface (and the consent-region question), checks
// the Basic credentials, records what arrives, and plays scripted replies: any status and body,
// slow replies, and replies that never come (held until the server stops).
//
// Needs cpp-httplib and OpenSSL (see tests/game/gdpr/extra.cmake).

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

// The query is stored without its question mark; absent headers and queries are empty strings.
struct Seen {
    std::string method, path, query, authorization, contentType, body;
};

// Field order matters, since the defaults below fill replies by position: status, body, content
// type.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;     // real time before the reply
    // Takes precedence over delayMs.
    bool never = false;  // held until the server stops
};

// A self-signed certificate for 127.0.0.1 and localhost, written as two PEM files.
inline void makeCertificate(const std::filesystem::path& cert, const std::filesystem::path& key) {
    EVP_PKEY* pkey = EVP_RSA_gen(2048);
    X509* x = X509_new();
    // The value counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::time(nullptr)));
    // Valid from an hour ago until a day ahead, which tolerates a slightly wrong clock.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // Clients match the host against this list, and base() uses the IP form, so the IP entry is
    // needed.
    for (const char* ext : {"IP:127.0.0.1,DNS:localhost"}) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ext);
        // The certificate takes its own copy, so the extension is freed here; -1 appends it at the
        // end.
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
    // Marks the certificate as an authority, so a client can load the same file as its trusted
    // root.
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "CA:TRUE");
    X509_add_ext(x, bc, -1);
    X509_EXTENSION_free(bc);
    // Signing comes last, because the signature covers every field set above.
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "wb");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(key.c_str(), "wb");
    // Written without a passphrase, so the server can load it unattended.
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(pkey);
}

class TestGameServer {
public:
    // `tlsDir`: empty for plain http; otherwise the folder for this run's certificate files.
    explicit TestGameServer(std::string credentials = {}, const std::filesystem::path& tlsDir = {})
        : credentials_(std::move(credentials)) {
        if (tlsDir.empty()) {
            server_ = std::make_unique<httplib::Server>();
        } else {
            caFile_ = (tlsDir / "cert.pem").string();
            const auto key = (tlsDir / "key.pem").string();
            // Both files must exist before the TLS server loads them by path; the folder itself is
            // not created here.
            makeCertificate(caFile_, key);
            server_ = std::make_unique<httplib::SSLServer>(caFile_.c_str(), key.c_str());
        }
        // Runs before the listener thread exists, so it needs no lock.
        defaults();
        // Idle kept-alive connections hold a server thread; let them go soon.
        server_->set_keep_alive_timeout(1);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            handle(req, res);
        };
        // GET and POST share one catch-all; handle() does the choosing by path.
        server_->Get(".*", handler);
        server_->Post(".*", handler);
        // The system picks a free port, so test programs running side by side do not collide.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot open a loopback port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Polls for up to 5000 sleeps of 1 ms, so a request or stop() right after construction
        // meets a running server.
        for (int i = 0; i < 5000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestGameServer() { stop(); }
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // The flag is set under the lock so that a handler about to wait cannot miss it. Held handlers
    // must wake before the join, since the listener finishes only after its workers. A second call
    // is harmless: the thread is no longer joinable.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
        }
        held_.notify_all();
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string base() const {
        return std::string(caFile_.empty() ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port_);
    }
    const std::string& caFile() const { return caFile_; }

    // The replies of a path (without its query) in turn; the last one stays.
    void script(const std::string& path, std::vector<Reply> replies) {
        std::lock_guard<std::mutex> lock(mu_);
        // Replaces the path's whole queue, defaults included; an empty list makes the path answer
        // 404.
        scripted_[path] = std::deque<Reply>(replies.begin(), replies.end());
    }
    void script(const std::string& path, const Reply& reply) {
        script(path, std::vector<Reply>{reply});
    }

    // Returns copies, so the caller can read them without the lock. Requests refused with 401 or
    // 404 are included.
    std::vector<Seen> seen(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<Seen> out;
        for (const auto& s : seen_)
            if (s.path == path) out.push_back(s);
        return out;
    }
    size_t count(const std::string& path) const { return seen(path).size(); }
    // Requests that arrived with other credentials than the expected ones.
    int badCredentials() const {
        std::lock_guard<std::mutex> lock(mu_);
        return badCredentials_;
    }
    // Requests whose handler is still running (slow or held replies).
    int busy() const {
        std::lock_guard<std::mutex> lock(mu_);
        return busy_;
    }

private:
    void defaults() {
        auto json = [](std::string body) { return Reply{200, std::move(body)}; };
        scripted_["/check/"] = {json("{\"ts\": 1714640400}")};
        scripted_["/api/error/"] = {json("{\"ok\": true}")};
        scripted_["/api/player_event/"] = {json("{}")};
        scripted_["/api/player_data/"] = {json("{\"id\": 77}")};
        scripted_["/api/player_data/scores/"] = {json(R"([{"id": "f1", "score": 40}])")};
        scripted_["/api/user/"] = {json("{\"id\": 5}")};
        scripted_["/api/user/token/"] = {Reply{200, "tok-123", "text/plain"}};
        scripted_["/api/user/status/"] = {json(R"({"userStatus": "ACTIVE", "targeting": "1"})")};
        scripted_["/terms_and_policy/"] = {Reply{200, "<html>terms</html>", "text/html"}};
        scripted_["/getconfig/pubvendors"] = {json("{\"is_request_in_eea_or_unknown\": true}")};
    }

    // Runs on the server's worker threads, possibly several at once, so shared state is touched
    // only under the lock.
    void handle(const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(mu_);
            Seen s{req.method,
                   req.path,
                   "",
                   req.get_header_value("Authorization"),
                   req.get_header_value("Content-Type"),
                   req.body};
            // For "/check/?a=1" the path is "/check/" and the query becomes "a=1".
            const auto q = req.target.find('?');
            if (q != std::string::npos) s.query = req.target.substr(q + 1);
            const bool open = req.path == "/check/" || req.path == "/terms_and_policy/" ||
                              req.path == "/getconfig/pubvendors";
            // Compares the whole header value, so the expected string must include its scheme
            // word. An empty string turns the check off.
            if (!open && !credentials_.empty() && s.authorization != credentials_) {
                ++badCredentials_;
                seen_.push_back(std::move(s));
                res.status = 401;
                res.set_content("unauthorised", "text/plain");
                return;
            }
            seen_.push_back(std::move(s));
            auto it = scripted_.find(req.path);
            if (it == scripted_.end() || it->second.empty()) {
                res.status = 404;
                res.set_content("<html>not found</html>", "text/html");
                return;
            }
            reply = it->second.front();
            // With replies A and B scripted, the first request gets A, and the second and all
            // later ones get B.
            if (it->second.size() > 1) it->second.pop_front();
            // Counted only once a reply is chosen, so 401 and 404 answers never show as busy.
            ++busy_;
        }
        if (reply.never) {
            std::unique_lock<std::mutex> lock(mu_);
            // Waiting releases the mutex, so other requests and the test's readers carry on. Once
            // stopping, it returns at once and the reply is still filled in.
            held_.wait(lock, [this] { return stopping_; });
        } else if (reply.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            --busy_;
        }
        res.status = reply.status;
        if (!reply.body.empty()) res.set_content(reply.body, reply.contentType);
    }

    // An empty caFile_ marks plain http, which base() relies on for the scheme.
    std::string credentials_, caFile_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mu_;
    std::condition_variable held_;
    bool stopping_ = false;
    std::map<std::string, std::deque<Reply>> scripted_;
    std::vector<Seen> seen_;
    int badCredentials_ = 0;
    int busy_ = 0;
};

}  // namespace gameserver
