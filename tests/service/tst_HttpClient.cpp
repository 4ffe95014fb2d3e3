#include "Await.h"
#include "HttpClient.h"
#include "ScriptedServer.h"

#include <QNetworkAccessManager>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using vexo::test::await;

namespace {

// A certificate for 127.0.0.1, valid 2020-2120, that no system trusts.
const QByteArray certificatePem = R"(-----BEGIN CERTIFICATE-----
MIIBXTCCAQOgAwIBAgICEAAwCgYIKoZIzj0EAwIwFDESMBAGA1UEAwwJMTI3LjAu
MC4xMCAXDTIwMDEwMTAwMDAwMFoYDzIxMjAwMTAxMDAwMDAwWjAUMRIwEAYDVQQD
DAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAARz5x8TczX6cSlM
SkEdJpptBSvuI+goOFlDkEWfmJtVV6ozn5ecwYKrruC49wleM6ZodOEYk2TYukBV
ZhAO1DeFo0MwQTAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8AAAEwHQYD
VR0OBBYEFIFiiAl9Cqy5TgQcY6g6Q2iQGjlQMAoGCCqGSM49BAMCA0gAMEUCIQD/
ilzNBYpvBsU5RtP+3g6t7mehXXBMxb1zDJGUXJMlbgIgGF8SICEgneNrCq4RThba
Tsyi9M+oCmE7/AdN8ik3Uw0=
-----END CERTIFICATE-----
)";
const QByteArray keyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgZIT746FNqNHk+Snw
6la4CsWkdoCWVJBD5TkuggDNNoihRANCAARz5x8TczX6cSlMSkEdJpptBSvuI+go
OFlDkEWfmJtVV6ozn5ecwYKrruC49wleM6ZodOEYk2TYukBVZhAO1DeF
-----END PRIVATE KEY-----
)";

// An HTTPS server on 127.0.0.1 that answers every request with the same bytes and closes.
class TlsServer final : public QObject {
public:
    explicit TlsServer(QByteArray answer)
        : m_answer(std::move(answer)) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificatePem));
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    if (m_received.contains("\r\n\r\n")) {
                        socket->write(m_answer);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path) const {
        return QUrl(u"https://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
    }
    const QByteArray& received() const { return m_received; }

private:
    QSslServer m_server;
    QByteArray m_answer;
    QByteArray m_received;
};

} // namespace

// HTTP/1.1 as the service client speaks it: framing, limits, kept connections, redirects and TLS.
class tst_HttpClient final : public QObject {
    Q_OBJECT

private:
    ScriptedServer m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<HttpClient> m_client;

    static constexpr std::chrono::milliseconds timeout{10'000};
    static constexpr qint64 limit = 1024 * 1024;

    OutgoingRequest get(const QByteArray& path = "/api/folders") const {
        OutgoingRequest request;
        request.url = QUrl(m_server.baseUrl() + QString::fromLatin1(path));
        request.method = "GET";
        return request;
    }

    std::optional<TransportError> failureOf(OutgoingRequest request, qint64 maxBody = limit,
                                            std::chrono::milliseconds within = timeout) {
        try {
            await(m_client->send(std::move(request), within, maxBody));
        } catch (const TransportError& error) {
            return error;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listen()); }

    void init() {
        m_client = std::make_unique<HttpClient>(m_network);
        m_server.clearRequests();
        m_server.setDefaultReply(ScriptedReply::json(200, "{}"));
    }

    void cleanup() { m_client.reset(); }

    void requestOnTheWire() {
        OutgoingRequest request = get("/api/tasks?archived=false&status=pending");
        request.method = "PUT";
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        request.body = QByteArray(R"({"title":"Ключ"})");
        const HttpResponse response = await(m_client->send(request, timeout, limit));
        QCOMPARE(response.statusCode, 200);
        const RecordedRequest seen = m_server.lastRequest();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.target, QByteArray("/api/tasks?archived=false&status=pending"));
        QCOMPARE(seen.header("Host"), u"127.0.0.1:%1"_s.arg(m_server.port()).toLatin1());
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen.header("User-Agent"), QByteArray("VexoTasks"));
        QCOMPARE(seen.body, QByteArray(R"({"title":"Ключ"})"));
    }

    void emptyPostStillSaysItsLength() {
        OutgoingRequest request = get("/api/tasks/1/archive");
        request.method = "POST";
        await(m_client->send(request, timeout, limit));
        QCOMPARE(m_server.lastRequest().header("Content-Length"), QByteArray("0"));
        await(m_client->send(get(), timeout, limit));
        QVERIFY(!m_server.lastRequest().hasHeader("Content-Length"));
    }

    void framing_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << 200
                                << QByteArray("hello");
        QTest::newRow("chunked, extensions and trailers")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;name=value\r\nhel\r\nA\r\nlo, world!\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << 200 << QByteArray("hello, world!");
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nto the end") << 200
                                     << QByteArray("to the end");
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}") << 201
            << QByteArray("{}");
        QTest::newRow("bare line feeds, no reason, lower-case names")
            << QByteArray("HTTP/1.1 404\ncontent-length: 3\n\nabc") << 404 << QByteArray("abc");
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 500 Oops\r\nContent-Length: 1\r\n\r\nx") << 500
                                  << QByteArray("x");
        QTest::newRow("no body for 204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n") << 204
                                         << QByteArray();
        QTest::newRow("repeated equal lengths")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok") << 200
            << QByteArray("ok");
    }

    void framing() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        for (const int trickle : {0, 1}) {
            ScriptedReply reply = ScriptedReply::verbatimAnswer(answer);
            reply.trickleMs = trickle; // also split into pieces of a few bytes
            m_server.enqueue(reply);
            const HttpResponse response = await(m_client->send(get(), timeout, limit));
            QCOMPARE(response.statusCode, status);
            QCOMPARE(response.body, body);
            QVERIFY(response.body.capacity() >= response.body.size() + HttpExchange::bodyPadding);
        }
    }

    void malformedAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("tooLarge");
        const int protocol = QNetworkReply::ProtocolFailure;
        const int closed = QNetworkReply::RemoteHostClosedError;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << protocol << false;
        QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << protocol << false;
        QTest::newRow("status without digits") << QByteArray("HTTP/1.1 OK\r\n\r\n") << protocol << false;
        QTest::newRow("length not a number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n{}") << protocol << false;
        QTest::newRow("conflicting lengths")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}") << protocol << false;
        QTest::newRow("unknown transfer coding")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n{}") << protocol << false;
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << protocol << false;
        QTest::newRow("chunk without its line end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}xx\r\n0\r\n\r\n") << protocol
            << false;
        QTest::newRow("switch of protocols") << QByteArray("HTTP/1.1 101 Switching\r\n\r\n") << protocol << false;
        QTest::newRow("status line without end") << "HTTP/1.1 200 " + QByteArray(9000, 'x') << protocol << false;
        QTest::newRow("headers over their limit") << "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(70'000, 'x') + "\r\n\r\n"
                                                  << 0 << true;
        QByteArray manyFields = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < 101; ++i)
            manyFields += "X-" + QByteArray::number(i) + ": 1\r\n";
        QTest::newRow("too many header fields") << manyFields + "\r\n" << 0 << true;
        QTest::newRow("chunked without its last chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n") << closed << false;
        QTest::newRow("body shorter than its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}") << closed << false;
        QTest::newRow("closed in the headers") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << closed << false;
        QTest::newRow("closed without a byte") << QByteArray() << closed << false;
    }

    void malformedAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(bool, tooLarge);
        m_server.enqueue(ScriptedReply::verbatimAnswer(answer));
        const auto failure = failureOf(get());
        QVERIFY(failure.has_value());
        QCOMPARE(failure->isAnswerTooLarge(), tooLarge);
        if (!tooLarge)
            QCOMPARE(int(failure->code()), code);
    }

    void bodyLimit_data() {
        QTest::addColumn<QByteArray>("framing");
        QTest::newRow("declared length") << QByteArray("length");
        QTest::newRow("chunked") << QByteArray("chunked");
        QTest::newRow("until close") << QByteArray("close");
    }

    // A body of exactly the limit is taken; one byte more is refused, however it is framed.
    void bodyLimit() {
        QFETCH(QByteArray, framing);
        for (const qint64 size : {qint64(4096), qint64(4097)}) {
            const QByteArray body(size, 'x');
            QByteArray answer = "HTTP/1.1 200 OK\r\n";
            if (framing == "length")
                answer += "Content-Length: " + QByteArray::number(size) + "\r\n\r\n" + body;
            else if (framing == "chunked")
                answer += "Transfer-Encoding: chunked\r\n\r\n800\r\n" + body.left(2048) + "\r\n" +
                          QByteArray::number(size - 2048, 16) + "\r\n" + body.mid(2048) + "\r\n0\r\n\r\n";
            else
                answer += "\r\n" + body;
            m_server.enqueue(ScriptedReply::verbatimAnswer(answer));
            const auto failure = failureOf(get(), 4096);
            if (size == 4096)
                QVERIFY2(!failure, qPrintable(failure ? failure->errorDescription() : QString()));
            else
                QVERIFY(failure && failure->isAnswerTooLarge());
        }
    }

    void keptConnectionCarriesTheNextRequest() {
        ScriptedReply kept = ScriptedReply::json(200, "{}");
        kept.keepAlive = true;
        m_server.setDefaultReply(kept);
        const int before = m_server.connectionsAccepted();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(await(m_client->send(get(), timeout, limit)).body, QByteArray("{}"));
        QCOMPARE(m_server.connectionsAccepted() - before, 1);
    }

    void connectionAskedToCloseIsNotKept() {
        const int before = m_server.connectionsAccepted();
        await(m_client->send(get(), timeout, limit));
        await(m_client->send(get(), timeout, limit));
        QCOMPARE(m_server.connectionsAccepted() - before, 2);
    }

    // The server may close a kept connection just as it is taken up again: the request goes out once
    // more on a fresh one. A fresh connection closed without an answer is not tried again.
    void keptConnectionClosedByTheServerIsRetriedOnce() {
        ScriptedReply kept = ScriptedReply::json(200, "{}");
        kept.keepAlive = true;
        m_server.enqueue(kept);
        m_server.enqueue(ScriptedReply::closeWithoutAnswer());
        m_server.enqueue(ScriptedReply::json(200, R"({"second":true})"));
        await(m_client->send(get(), timeout, limit));
        const int before = m_server.connectionsAccepted();
        QCOMPARE(await(m_client->send(get(), timeout, limit)).body, QByteArray(R"({"second":true})"));
        QCOMPARE(m_server.connectionsAccepted() - before, 1);
        QCOMPARE(m_server.requests().size(), 3);

        m_server.enqueue(ScriptedReply::closeWithoutAnswer());
        const auto failure = failureOf(get());
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(m_server.requests().size(), 4);
    }

    void redirects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("followedWith");
        QTest::addColumn<bool>("bodyKept");
        QTest::newRow("302 GET") << 302 << QByteArray("GET") << QByteArray("GET") << false;
        QTest::newRow("302 POST becomes GET") << 302 << QByteArray("POST") << QByteArray("GET") << false;
        QTest::newRow("301 POST becomes GET") << 301 << QByteArray("POST") << QByteArray("GET") << false;
        QTest::newRow("303 PUT becomes GET") << 303 << QByteArray("PUT") << QByteArray("GET") << false;
        QTest::newRow("307 POST stays") << 307 << QByteArray("POST") << QByteArray("POST") << true;
        QTest::newRow("308 PUT stays") << 308 << QByteArray("PUT") << QByteArray("PUT") << true;
    }

    void redirects() {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, followedWith);
        QFETCH(bool, bodyKept);
        ScriptedReply moved = ScriptedReply::raw(status, QByteArray(), QByteArray());
        moved.headers.append({QByteArray("Location"), QByteArray("/api/moved?x=1")});
        m_server.enqueue(moved);
        m_server.enqueue(ScriptedReply::json(200, R"({"here":1})"));
        OutgoingRequest request = get("/api/folders");
        request.method = method;
        if (method != "GET")
            request.body = QByteArray(R"({"name":"a"})");
        request.headers.append({QByteArray("Authorization"), QByteArray("Bearer t")});
        const HttpResponse response = await(m_client->send(request, timeout, limit));
        QCOMPARE(response.body, QByteArray(R"({"here":1})"));
        QCOMPARE(m_server.requests().size(), 2);
        const RecordedRequest followed = m_server.lastRequest();
        QCOMPARE(followed.target, QByteArray("/api/moved?x=1"));
        QCOMPARE(followed.method, followedWith);
        QCOMPARE(followed.body.isEmpty(), !bodyKept);
        // Same origin: the token goes along.
        QCOMPARE(followed.header("Authorization"), QByteArray("Bearer t"));
    }

    void tokenStaysWithItsOrigin() {
        ScriptedServer other;
        QVERIFY(other.listen());
        ScriptedReply moved = ScriptedReply::raw(302, QByteArray(), QByteArray());
        moved.headers.append({QByteArray("Location"), (other.baseUrl() + u"/elsewhere"_s).toLatin1()});
        m_server.enqueue(moved);
        OutgoingRequest request = get();
        request.headers.append({QByteArray("Authorization"), QByteArray("Bearer t")});
        await(m_client->send(request, timeout, limit));
        QCOMPARE(other.lastRequest().target, QByteArray("/elsewhere"));
        QVERIFY(!other.lastRequest().hasHeader("Authorization"));
    }

    void redirectWithoutLocationIsTheAnswer() {
        m_server.enqueue(ScriptedReply::raw(302, QByteArray(), QByteArray()));
        QCOMPARE(await(m_client->send(get(), timeout, limit)).statusCode, 302);
        QCOMPARE(m_server.requests().size(), 1);
    }

    void endlessRedirectsStop() {
        ScriptedReply moved = ScriptedReply::raw(302, QByteArray(), QByteArray());
        moved.headers.append({QByteArray("Location"), QByteArray("/again")});
        m_server.setDefaultReply(moved);
        const auto failure = failureOf(get());
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), QNetworkReply::TooManyRedirectsError);
        QCOMPARE(m_server.requests().size(), HttpClient::maxRedirects + 1);
    }

    // One deadline covers every hop of a redirected request.
    void deadlineCoversTheWholeRedirectChain() {
        ScriptedReply moved = ScriptedReply::raw(302, QByteArray(), QByteArray());
        moved.headers.append({QByteArray("Location"), QByteArray("/again")});
        moved.delayMs = 150;
        m_server.setDefaultReply(moved);
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf(get(), limit, std::chrono::milliseconds(500));
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), QNetworkReply::TimeoutError);
        QVERIFY(clock.elapsed() >= 500);
        QVERIFY2(clock.elapsed() < 3000, "each hop had a deadline of its own");
    }

    void untrustedCertificateFailsTheHandshake() {
        TlsServer tls("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        OutgoingRequest request;
        request.url = tls.url(u"/api/folders"_s);
        request.method = "GET";
        const auto failure = failureOf(request);
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), QNetworkReply::SslHandshakeFailedError);
        QVERIFY(!tls.received().contains("GET"));
    }

    void trustedCertificateCarriesTheRequest() {
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(QSslCertificate(certificatePem));
        QSslConfiguration::setDefaultConfiguration(trusting);
        TlsServer tls("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        OutgoingRequest request;
        request.url = tls.url(u"/api/folders"_s);
        request.method = "GET";
        const HttpResponse response = await(m_client->send(request, timeout, limit));
        QCOMPARE(response.body, QByteArray("{}"));
        QVERIFY(tls.received().startsWith("GET /api/folders HTTP/1.1\r\n"));

        // and never from https down to http
        TlsServer downgrading("HTTP/1.1 302 Found\r\nLocation: " + m_server.baseUrl().toLatin1() +
                              "/api/folders\r\nContent-Length: 0\r\n\r\n");
        request.url = downgrading.url(u"/api/folders"_s);
        const auto failure = failureOf(request);
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(failure.has_value());
        QCOMPARE(failure->code(), QNetworkReply::InsecureRedirectError);
        QCOMPARE(m_server.requests().size(), 0);
    }

    void abortAllEndsRunningRequests() {
        m_server.enqueue(ScriptedReply::neverAnswer());
        QCoro::Task<HttpResponse> running = m_client->send(get(), timeout, limit);
        QTRY_COMPARE(m_server.requests().size(), 1);
        m_client->abortAll();
        try {
            await(std::move(running));
            QFAIL("an aborted request answered");
        } catch (const TransportError& error) {
            QCOMPARE(error.code(), QNetworkReply::OperationCanceledError);
        }
    }

    // Whoever waits on a request hears of it when the client goes away.
    void destroyingTheClientEndsRunningRequests() {
        m_server.enqueue(ScriptedReply::neverAnswer());
        std::optional<QNetworkReply::NetworkError> outcome;
        auto waiter = [](HttpClient& client, OutgoingRequest request,
                         std::optional<QNetworkReply::NetworkError>& outcome) -> QCoro::Task<void> {
            try {
                co_await client.send(std::move(request), timeout, limit);
            } catch (const TransportError& error) {
                outcome = error.code();
            }
        };
        QCoro::Task<void> running = waiter(*m_client, get(), outcome);
        QTRY_COMPARE(m_server.requests().size(), 1);
        m_client.reset();
        QCOMPARE(outcome, std::optional<QNetworkReply::NetworkError>(QNetworkReply::OperationCanceledError));
    }
};

QTEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_HttpClient.moc"
