// scale-read --http as a child process reading simulated stations, called with curl and
// WebSocket clients: every endpoint, the stable wait, the token and origin rules, and the limits
// on bodies and clients.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <memory>

#include "tests/e2e/harness/livewindow.h"
#include "tests/e2e/harness/readerprocess.h"
#include "tests/e2e/harness/simulatorprocess.h"

QT_BEGIN_NAMESPACE
// Whole texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace scale::test {
namespace {

const QString kToken = QStringLiteral("0123456789abcdef0123");
const QStringList kUpgrade = {"-H", "Connection: Upgrade", "-H", "Upgrade: websocket", "-H",
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "-H",
                              "Sec-WebSocket-Version: 13", "--max-time", "3"};
// Commands are taken as JSON only.
const QStringList kJson = {"-H", "Content-Type: application/json"};

struct Answer {
    int status = 0;
    QString headers;
    QString body;
};

// One request with curl; `arguments` after the URL's path.
Answer curl(int port, const QString& path, const QStringList& arguments = {}) {
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList{"-s", "-i", "--path-as-is", "--max-time", "20"} + arguments +
                      QStringList{QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    process.waitForFinished(25000);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype split = text.indexOf(QLatin1String("\r\n\r\n"));
    Answer answer;
    answer.headers = text.left(split);
    answer.body = split < 0 ? QString() : text.mid(split + 4);
    answer.status = answer.headers.section(QLatin1Char(' '), 1, 1).toInt();
    return answer;
}

// Times, ages and a trend's points masked.
QString masked(QString json) {
    static const QRegularExpression time(QStringLiteral(R"("time":"[^"]*")"));
    static const QRegularExpression age(QStringLiteral(R"("age_ms":\d+)"));
    static const QRegularExpression points(QStringLiteral(R"(\[\[[^\]]*\](,\[[^\]]*\])*\])"));
    return json.replace(time, QStringLiteral(R"("time":TIME)"))
        .replace(age, QStringLiteral(R"("age_ms":AGE)"))
        .replace(points, QStringLiteral("POINTS"));
}

// The messages a WebSocket client receives, their times masked.
class EventsClient {
public:
    explicit EventsClient(const QString& url) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString& message) { m_messages.append(masked(message)); });
        m_socket.open(QUrl(url));
    }
    bool waitFor(const QString& message, int milliseconds) {
        return LiveWindow::waitFor([&] { return m_messages.contains(message); }, milliseconds);
    }
    const QStringList& messages() const { return m_messages; }

private:
    QWebSocket m_socket;
    QStringList m_messages;
};

class HttpServiceTest : public ::testing::Test {
protected:
    QString link(const QString& name) const { return folder.filePath(name); }
    QString station(const QString& name) const {
        return name + QLatin1Char('=') + link(name) + QStringLiteral(",continuous");
    }
    // Starts the reader (`other`, or the fixture's) with `arguments`; the port it serves on.
    int startReader(const QStringList& arguments, ReaderProcess* other = nullptr) {
        ReaderProcess& process = other ? *other : reader;
        if (!process.start(arguments)) {
            return 0;
        }
        static const QRegularExpression serving(
            QStringLiteral(R"(^scale-read: serving the board at http://[^ ]*:(\d+)/$)"));
        int port = 0;
        LiveWindow::waitFor(
            [&] {
                for (const QString& line : process.errorLines()) {
                    if (const auto match = serving.match(line); match.hasMatch()) {
                        port = match.captured(1).toInt();
                    }
                }
                return port != 0;
            },
            10000);
        return port;
    }
    // The station's state once it reads `state` (and holds `also`).
    QString waitForState(int port, const QString& name, const QString& state,
                         const QString& also = {}) {
        QString body;
        LiveWindow::waitFor(
            [&] {
                body = masked(curl(port, "/api/v1/stations/" + name).body);
                return body.contains(QStringLiteral(R"("state":"%1")").arg(state)) &&
                       body.contains(also);
            },
            10000);
        return body;
    }

    QTemporaryDir folder;
    ReaderProcess reader;
};

TEST_F(HttpServiceTest, EndpointsAnswerWithStateAndClearErrors) {
    auto gate = std::make_unique<SimulatorProcess>();
    SimulatorProcess silo;
    ASSERT_TRUE(gate->start(link("gate"), {"--weight", "fixed:12.345"}));
    ASSERT_TRUE(silo.start(link("silo"), {"--weight", "fixed:-2.5"}));
    const int port = startReader({"--station", station("gate"), "--station", station("silo"),
                                  "--http", "0", "--duration", "60000"});
    ASSERT_NE(port, 0) << reader.errorLines().join('\n').toStdString();

    const QString gateState =
        QStringLiteral(R"({"port":"%1","protocol":"continuous","raw":"02 2B 30 31 32 33 34 35 )"
                       R"(33 31 39 03","stable":true,"state":"reading","station":"gate",)"
                       R"("text":"12.345kg","time":TIME,"unit":"kg","weight":12.345})")
            .arg(link("gate"));
    EXPECT_EQ(waitForState(port, "gate", "reading", R"("stable":true)"), gateState + '\n');
    const QString siloState =
        QStringLiteral(R"({"port":"%1","protocol":"continuous","raw":"02 2D 30 30 30 30 32 35 31 31 42 03",)"
                       R"("stable":true,"state":"reading","station":"silo","text":"-2.5kg",)"
                       R"("time":TIME,"unit":"kg","weight":-2.5})")
            .arg(link("silo"));
    waitForState(port, "silo", "reading", R"("stable":true)");
    const Answer all = curl(port, "/api/v1/stations");
    EXPECT_EQ(all.status, 200);
    EXPECT_TRUE(all.headers.contains("Content-Type: application/json")) << all.headers.toStdString();
    EXPECT_EQ(masked(all.body), R"({"stations":[)" + gateState + ',' + siloState + "]}\n");

    const std::pair<QString, QString> errors[] = {
        {"/api/v1/stations/nope", "404 {\"error\":\"no station 'nope'\"}\n"},
        {"/api/v1/stations/gate/weight", "404 {\"error\":\"no such path\"}\n"},
        {"/api/v2/stations", "404 {\"error\":\"no such path\"}\n"},
        {"/../../../etc/passwd", "404 {\"error\":\"no such path\"}\n"},
        {"/board.js/../../etc/passwd", "404 {\"error\":\"no such path\"}\n"},
        {"/api/v1/events", "426 {\"error\":\"/api/v1/events is a WebSocket\"}\n"},
        {"/healthz", "200 {\"status\":\"ok\"}\n"},
    };
    for (const auto& [path, expected] : errors) {
        const Answer answer = curl(port, path);
        EXPECT_EQ(QString::number(answer.status) + ' ' + answer.body, expected) << path.toStdString();
    }
    const Answer post = curl(port, "/api/v1/stations", {"-X", "POST"});
    EXPECT_EQ(QString::number(post.status) + ' ' + post.body,
              "405 {\"error\":\"/api/v1/stations takes only GET\"}\n");
    const Answer page = curl(port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.startsWith("<!doctype html>")) << page.body.left(80).toStdString();
    EXPECT_EQ(curl(port, "/board.js").status, 200);
    EXPECT_EQ(curl(port, "/board.css").status, 200);

    // Without a token only this machine's own names reach it: a page on a name that resolves to
    // 127.0.0.1 gets nothing.
    const Answer rebound = curl(port, "/api/v1/stations", {"-H", "Host: scale.attacker.example"});
    EXPECT_EQ(QString::number(rebound.status) + ' ' + rebound.body,
              "403 {\"error\":\"host 'scale.attacker.example' is not this machine's loopback; "
              "use localhost or 127.0.0.1, or serve with --http-token-file\"}\n");

    // A station whose indicator stops is "waiting" within half a second, and "port-lost" once
    // its device is gone.
    gate.reset();
    EXPECT_TRUE(waitForState(port, "gate", "port-lost").contains(R"("state":"port-lost")"));
}

TEST_F(HttpServiceTest, EveryCallerGetsTheStandingWeightAndAfterWaitsForTheNextPlacement) {
    auto gate = std::make_unique<SimulatorProcess>();
    ASSERT_TRUE(gate->start(link("gate"), {"--weight", "fixed:3.2"}));
    const int port = startReader({"--station", station("gate"), "--http", "0", "--duration", "60000"});
    ASSERT_NE(port, 0);

    const QString record =
        QStringLiteral(R"({"time":TIME,"station":"gate","port":"%1","protocol":"continuous",)"
                       R"("weight":3.2,"text":"3.2kg","stable":true,)"
                       R"("raw":"02 2B 30 30 30 30 33 32 31 31 42 03","unit":"kg","seq":%2})")
            .arg(link("gate"));
    const QString stable = QStringLiteral("/api/v1/stations/gate/stable?timeout=");
    // The first request waits for the weight to settle (once the station reads: before, it is
    // told the station is waiting); the next gets the same weight at once. Only a request for
    // the placement after it waits, for one that does not come.
    waitForState(port, "gate", "reading");
    const Answer first = curl(port, stable + "5000");
    EXPECT_EQ(QString::number(first.status) + ' ' + masked(first.body), "200 " + record.arg(1) + '\n');
    const Answer second = curl(port, stable + "0");
    EXPECT_EQ(QString::number(second.status) + ' ' + masked(second.body), "200 " + record.arg(1) + '\n');
    const Answer next = curl(port, stable + "700&after=1");
    EXPECT_EQ(QString::number(next.status) + ' ' + next.body,
              "504 {\"error\":\"no stable weight within 700 ms\",\"station\":\"gate\"}\n");
    for (const char* bad : {"abc", "-1", "60001", "+5"}) {
        const Answer refused = curl(port, stable + bad);
        EXPECT_EQ(QString::number(refused.status) + ' ' + refused.body,
                  "400 {\"error\":\"timeout is a whole number of milliseconds from 0 to 60000\"}\n")
            << bad;
    }
    const Answer badAfter = curl(port, stable + "0&after=-1");
    EXPECT_EQ(QString::number(badAfter.status) + ' ' + badAfter.body,
              "400 {\"error\":\"after is a placement number, the seq of an earlier answer\"}\n");

    // A request waiting when the indicator goes is told so, and so is one that comes meanwhile.
    QProcess waiting;
    waiting.start(QStringLiteral("curl"),
                  {"-s", QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(stable + "20000&after=1")});
    ASSERT_TRUE(waiting.waitForStarted());
    LiveWindow::waitFor([] { return false; }, 500);
    gate.reset();
    const QString lost =
        R"({"error":"no weight while the station is port-lost","state":"port-lost","station":"gate"})";
    ASSERT_TRUE(waiting.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardOutput()), lost + '\n');
    const Answer meanwhile = curl(port, stable + "5000");
    EXPECT_EQ(QString::number(meanwhile.status) + ' ' + meanwhile.body, "503 " + lost + '\n');

    // Back, its weight settles again: the next placement.
    gate = std::make_unique<SimulatorProcess>();
    ASSERT_TRUE(gate->start(link("gate"), {"--weight", "fixed:3.2"}));
    waitForState(port, "gate", "reading");
    const Answer again = curl(port, stable + "5000&after=1");
    EXPECT_EQ(QString::number(again.status) + ' ' + masked(again.body), "200 " + record.arg(2) + '\n');
}

TEST_F(HttpServiceTest, CommandsNeedPermissionAStationAndASmallWellFormedBody) {
    SimulatorProcess gate;
    ASSERT_TRUE(gate.start(link("gate"), {"--weight", "fixed:1"}));
    {
        ReaderProcess plain;
        const int port = startReader({"--station", station("gate"), "--http", "0"}, &plain);
        const Answer off = curl(port, "/api/v1/stations/gate/command", {"-d", R"({"command":"zero"})"});
        EXPECT_EQ(QString::number(off.status) + ' ' + off.body,
                  "403 {\"error\":\"commands are off; scale-read takes them with "
                  "--allow-commands\"}\n");
    }
    SimulatorProcess counter;
    ASSERT_TRUE(counter.start(link("counter"), {"--protocol", "sics", "--weight", "fixed:2.5"}));
    const int port = startReader({"--station", station("gate"), "--station",
                                  "counter=" + link("counter") + ",sics", "--http", "0",
                                  "--allow-commands"});
    ASSERT_NE(port, 0);
    waitForState(port, "counter", "reading", R"("weight":2.5)");
    const Answer zeroed =
        curl(port, "/api/v1/stations/counter/command", kJson + QStringList{"-d", R"({"command":"zero"})"});
    EXPECT_EQ(QString::number(zeroed.status) + ' ' + zeroed.body,
              "200 {\"command\":\"zero\",\"result\":\"done\",\"station\":\"counter\","
              "\"text\":\"Z A\"}\n");
    EXPECT_TRUE(waitForState(port, "counter", "reading", R"("weight":0})").contains(R"("weight":0})"));

    const QString path = QStringLiteral("/api/v1/stations/gate/command");
    const QString badBody = "400 {\"error\":\"the body is {\\\"command\\\":\\\"zero\\\"}, "
                            "\\\"tare\\\" or \\\"clear-tare\\\"\"}\n";
    const std::pair<QStringList, QString> cases[] = {
        {{"-d", R"({"command":"zero"})"},
         "501 {\"command\":\"zero\",\"result\":\"unsupported\",\"station\":\"gate\"}\n"},
        {{"-d", R"({"command":"clear-tare"})"},
         "501 {\"command\":\"clear-tare\",\"result\":\"unsupported\",\"station\":\"gate\"}\n"},
        {{"-d", R"({"command":"reboot"})"}, badBody},
        {{"-d", "zero"}, badBody},
        {{"-d", QString(5000, QLatin1Char(' ')) + R"({"command":"zero"})"},
         "413 {\"error\":\"request bodies go up to 4096 bytes\"}\n"},
    };
    for (const auto& [arguments, expected] : cases) {
        const Answer answer = curl(port, path, kJson + arguments);
        EXPECT_EQ(QString::number(answer.status) + ' ' + answer.body, expected)
            << arguments.join(' ').left(60).toStdString();
    }
    const Answer unknown = curl(port, "/api/v1/stations/nope/command", {"-d", R"({"command":"zero"})"});
    EXPECT_EQ(QString::number(unknown.status) + ' ' + unknown.body,
              "404 {\"error\":\"no station 'nope'\"}\n");
    EXPECT_EQ(curl(port, path).status, 405);

    // A body far over the limit is not read in full: the connection is answered and closed.
    QFile big(folder.filePath("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(2 * 1024 * 1024, 'x'));
    big.close();
    const Answer huge = curl(port, path, {"--data-binary", "@" + big.fileName()});
    EXPECT_EQ(QString::number(huge.status) + ' ' + huge.body,
              "413 {\"error\":\"request bodies go up to 4096 bytes\"}");
    static const QRegularExpression closed(
        QStringLiteral(R"(^scale-read: http: 127\.0\.0\.1:\d+ sent a request over 20480 bytes; )"
                       R"(connection closed$)"));
    EXPECT_TRUE(LiveWindow::waitFor(
        [&] { return !reader.errorLines().filter(closed).isEmpty(); }, 5000))
        << reader.errorLines().join('\n').toStdString();
    EXPECT_EQ(curl(port, "/healthz").status, 200);
}

TEST_F(HttpServiceTest, TokenAndOriginsGuardTheApiAndTheEvents) {
    SimulatorProcess gate;
    ASSERT_TRUE(gate.start(link("gate"), {"--weight", "fixed:1"}));
    QFile tokenFile(folder.filePath("token"));
    ASSERT_TRUE(tokenFile.open(QIODevice::WriteOnly));
    tokenFile.write(kToken.toUtf8() + '\n');
    tokenFile.close();
    const int port = startReader({"--station", station("gate"), "--http", "127.0.0.1:0",
                                  "--http-token-file", tokenFile.fileName(), "--http-origin",
                                  "https://erp.plant.lan", "--allow-commands"});
    ASSERT_NE(port, 0);
    const QString bearer = "Authorization: Bearer " + kToken;
    const QString stations = QStringLiteral("/api/v1/stations/gate");
    const QString noToken = "401 {\"error\":\"this needs the header Authorization: Bearer TOKEN\"}\n";

    const auto line = [&](const QString& path, const QStringList& arguments) {
        const Answer answer = curl(port, path, arguments);
        return QString::number(answer.status) + ' ' + answer.body.left(answer.status == 200 ? 0 : 200);
    };
    EXPECT_EQ(line(stations, {}), noToken);
    EXPECT_EQ(line(stations, {"-H", "Authorization: Bearer wrong-token-of-twenty"}), noToken);
    EXPECT_EQ(line(stations + "?token=" + kToken, {}), noToken);  // the API takes the header only
    EXPECT_EQ(line(stations, {"-H", bearer}), "200 ");
    EXPECT_EQ(line("/api/v1/stations/gate/command", {"-d", R"({"command":"zero"})"}), noToken);
    // With a token, any name may reach it (a reverse proxy's, a plant's DNS name).
    EXPECT_EQ(line(stations, {"-H", bearer, "-H", "Host: scales.plant.lan"}), "200 ");
    // The board's own files carry no data and load before it has the token.
    EXPECT_EQ(line("/", {}), "200 ");
    EXPECT_EQ(line("/healthz", {}), "200 ");

    EXPECT_EQ(line(stations, {"-H", bearer, "-H", "Origin: https://evil.example"}),
              "403 {\"error\":\"origin 'https://evil.example' is not allowed (see "
              "--http-origin)\"}\n");
    const Answer named = curl(port, stations, {"-H", bearer, "-H", "Origin: https://erp.plant.lan"});
    EXPECT_EQ(named.status, 200);
    EXPECT_TRUE(named.headers.contains("Access-Control-Allow-Origin: https://erp.plant.lan"))
        << named.headers.toStdString();
    const Answer preflight =
        curl(port, "/api/v1/stations/gate/command",
             {"-X", "OPTIONS", "-H", "Origin: https://erp.plant.lan", "-H",
              "Access-Control-Request-Method: POST"});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_TRUE(preflight.headers.contains("Access-Control-Allow-Headers: Authorization, Content-Type"))
        << preflight.headers.toStdString();

    const QString events = QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port);
    // Refused before the upgrade, with a plain HTTP answer.
    EXPECT_EQ(line("/api/v1/events", kUpgrade),
              "401 {\"error\":\"this needs ?token=TOKEN or the header Authorization: Bearer "
              "TOKEN\"}\n");
    EXPECT_EQ(line("/api/v1/events?token=" + kToken, kUpgrade + QStringList{"-H", "Origin: https://evil.example"}),
              "403 {\"error\":\"origin 'https://evil.example' is not allowed (see "
              "--http-origin)\"}\n");
    EventsClient member(events + "?token=" + kToken);
    EXPECT_TRUE(member.waitFor(
        R"({"commands":true,"stationCommands":{"gate":[]},"stations":["gate"],)"
        R"("trends":{"gate":POINTS},"type":"hello",)"
        R"("version":"1.2"})", 5000))
        << member.messages().join('\n').toStdString();
}

TEST_F(HttpServiceTest, EventsCarryRecordsAndStatesToAtMost64Clients) {
    auto gate = std::make_unique<SimulatorProcess>();
    SimulatorProcess silo;
    ASSERT_TRUE(gate->start(link("gate"), {"--weight", "fixed:7"}));
    ASSERT_TRUE(silo.start(link("silo"), {"--weight", "fixed:8", "--baud", "230400", "--rate", "2000"}));
    const int port = startReader({"--station", station("gate"), "--station", station("silo"),
                                  "--http", "0", "--duration", "90000"});
    ASSERT_NE(port, 0);
    waitForState(port, "gate", "reading");
    const QString events = QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port);

    EventsClient client(events + "?station=gate");
    const QString record =
        QStringLiteral(R"({"type":"record","time":TIME,"station":"gate","port":"%1",)"
                       R"("protocol":"continuous","weight":7,"text":"7kg","stable":true,)"
                       R"("raw":"02 2B 30 30 30 30 30 37 30 31 43 03","unit":"kg"})")
            .arg(link("gate"));
    ASSERT_TRUE(client.waitFor(record, 5000)) << client.messages().join('\n').toStdString();
    EXPECT_EQ(client.messages().first(),
              R"({"commands":false,"stations":["gate"],"trends":{"gate":POINTS},"type":"hello",)"
              R"("version":"1.2"})");
    EXPECT_FALSE(client.messages().join('\n').contains(R"("station":"silo")"));
    gate.reset();
    EXPECT_TRUE(client.waitFor(
        QStringLiteral(R"({"age_ms":AGE,"last":{"text":"7kg","time":TIME,"unit":"kg","weight":7},)"
                       R"("port":"%1","protocol":"continuous","reason":"%1 is gone; waiting for )"
                       R"(it to come back","stable":false,"state":"port-lost","station":"gate",)"
                       R"("type":"state"})")
            .arg(link("gate")),
        5000))
        << client.messages().join('\n').toStdString();

    std::vector<std::unique_ptr<EventsClient>> crowd;
    for (int i = 0; i < 63; ++i) {
        crowd.push_back(std::make_unique<EventsClient>(events + "?station=gate"));
    }
    ASSERT_TRUE(LiveWindow::waitFor(
        [&] {
            return std::all_of(crowd.begin(), crowd.end(),
                               [](const auto& c) { return !c->messages().isEmpty(); });
        },
        20000));
    const Answer late = curl(port, "/api/v1/events", kUpgrade);
    EXPECT_EQ(QString::number(late.status) + ' ' + late.body,
              "503 {\"error\":\"more than 64 WebSocket clients\"}\n");
    const Answer unknown = curl(port, "/api/v1/events?station=gate,nope", kUpgrade);
    EXPECT_EQ(QString::number(unknown.status) + ' ' + unknown.body,
              "404 {\"error\":\"no station 'nope'\"}\n");
    crowd.clear();

    // A client that stops reading is dropped once 1 MB waits for it; the others read on.
    QTcpSocket stalled;
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.setReadBufferSize(4096);  // this side stops taking bytes once that much waits
    stalled.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write(QStringLiteral("GET /api/v1/events?station=silo HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                 "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n")
                      .arg(port)
                      .toLatin1());
    stalled.flush();
    static const QRegularExpression dropped(
        QStringLiteral(R"(^scale-read: http: WebSocket client 127\.0\.0\.1:\d+ dropped: more )"
                       R"(than 1 MB waiting to be read$)"));
    EXPECT_TRUE(LiveWindow::waitFor(
        [&] { return !reader.errorLines().filter(dropped).isEmpty(); }, 40000))
        << reader.errorLines().join('\n').toStdString();
    EXPECT_TRUE(waitForState(port, "silo", "reading").contains(R"("state":"reading")"));
}

}  // namespace
}  // namespace scale::test
