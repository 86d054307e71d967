#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "protocols/formats/registry.h"
#include "tools/scale-read/cli/readeroptions.h"

namespace scaleread {
namespace {

QString refusal(const QStringList& arguments) {
    const ParsedOptions parsed = parseReaderOptions(arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    return error ? error->message : QStringLiteral("accepted");
}

TEST(ReaderOptions, BadCommandLinesAreRefusedWithOneLine) {
    const std::pair<QStringList, QString> cases[] = {
        {{}, "--port is missing (ComN or a device path)"},
        {{"--port", "Com0"}, "--port Com0: ports go from Com1 to Com20"},
        {{"--port", "com21"}, "--port com21: ports go from Com1 to Com20"},
        {{"--port", "Com1", "--settings", "9600,X,8,1"},
         "--settings '9600,X,8,1' is not baud,parity,data,stop such as 9600,N,8,1"},
        {{"--port", "Com1", "--protocol", "modbus"},
         "--protocol 'modbus' is none of continuous, command, shentong, toledo, sics, ad, sbi, "
         "sma, rice-lake, cardinal, weigh-tronix, 8217"},
        {{"--port", "Com1", "--format", "xml"}, "--format 'xml' is not jsonl, csv or text"},
        {{"--port", "Com1", "--count", "0"}, "--count wants a whole number from 1 on, not '0'"},
        {{"--port", "Com1", "--duration", "1.5"},
         "--duration wants a whole number from 1 on, not '1.5'"},
        {{"--port", "Com1", "--poll-interval", "50"}, 
         "--poll-interval is for a protocol that asks for the weight (command, sics, sbi, sma, "
         "8217)"},
        {{"--port", "Com1", "--port", "Com2"}, "--port given twice"},
        {{"--port", "Com1", "--prot", "command"}, "unknown option --prot"},
        {{"--port", "Com1", "--colour=red"}, "unknown option --colour"},
        {{"--port", "Com1", "-p"}, "unknown option -p"},
        {{"--port"}, "--port needs a value"},
        {{"--port", "--protocol", "command"}, "--port needs a value"},
        {{"--port=", "Com1"}, "--port needs a value"},
        {{"--port", "Com1", "--errors=yes"}, "--errors takes no value"},
        {{"--port", "Com1", "--overwrite"}, "--overwrite goes with --record"},
        {{"--port", "Com1", "--local-time"},
         "--local-time is for --format text; jsonl and csv keep UTC"},
        {{"--port", "Com1", "extra"}, "unexpected argument 'extra'"},
        {{"--input", "a.rec", "--port", "Com1"}, "--port is for reading a port, not with --input"},
        {{"--detect", "--port", "Com1", "--settings", "9600,N,8,1"},
         "--detect tries every setting; leave out --settings"},
        {{"--detect", "--port", "Com1", "--format", "csv"},
         "--format is for reading, not with --detect"},
        {{"--port", "Com1", "--station-line", "gate"}, "--station-line is for --detect"},
        {{"--detect", "--port", "Com1", "--station-line", "gate 2"},
         "--station-line: station name 'gate 2': letters, digits, '_', '-' and '.' only"},
        {{"--station", "gate"}, "station 'gate' is not NAME=PORT[,B,P,D,S],PROTOCOL"},
        {{"--station", "gate=Com1,9600,N,8,continuous"},
         "station 'gate=Com1,9600,N,8,continuous' is not NAME=PORT[,B,P,D,S],PROTOCOL"},
        {{"--station", "a/b=Com1,command"},
         "station name 'a/b': letters, digits, '_', '-' and '.' only"},
        {{"--station", "gate=Com30,command"}, "station gate: Com30: ports go from Com1 to Com20"},
        {{"--station", "gate=Com1,9600,Q,8,1,command"},
         "station gate: '9600,Q,8,1' is not baud,parity,data,stop such as 9600,N,8,1"},
        {{"--station", "gate=Com1,scale"},
         "station gate: 'scale' is not a protocol (continuous, command, shentong, toledo, sics, "
         "ad, sbi, sma, rice-lake, cardinal, weigh-tronix, 8217)"},
        {{"--station", "g=Com1,command", "--station", "g=Com2,command"}, "station g given twice"},
        {{"--station", "g=Com1,command", "--protocol", "command"},
         "--protocol is for a single --port; give each station its own settings and protocol"},
        {{"--station", "g=Com1,command", "--port", "Com2"}, "--port or --station, not both"},
        {{"--port", "Com1", "--mqtt", "tcp://broker"},
         "--mqtt 'tcp://broker' is not mqtt://host[:port] or mqtts://host[:port]"},
        {{"--port", "Com1", "--mqtt", "mqtt://broker:70000"},
         "--mqtt 'mqtt://broker:70000': the port goes from 1 to 65535"},
        {{"--port", "Com1", "--mqtt", "mqtt://broker", "--mqtt-ca", "ca.pem"},
         "--mqtt-ca is for mqtts://"},
        {{"--port", "Com1", "--mqtt", "mqtt://b", "--mqtt-prefix", "plant/#"},
         "--mqtt-prefix 'plant/#': topic levels without '+', '#' or empty levels"},
        {{"--port", "Com1", "--mqtt-user", "u"}, "--mqtt-user is for --mqtt"},
        {{"--input", "a.rec", "--mqtt", "mqtt://b"},
         "--mqtt publishes what is read from ports; not with --input or --detect"},
        {{"--ports", "--port", "Com1"}, "--port is not for --ports"},
        {{"--ports", "--format", "csv"}, "--format 'csv' is not text or jsonl for --ports"},
        {{"--port", "Com1", "--protocol", "sics", "--command", "reset"},
         "--command 'reset' is not zero, tare or clear-tare"},
        {{"--port", "Com1", "--command", "zero"}, "--command needs the indicator's --protocol"},
        {{"--port", "Com1", "--protocol", "sics", "--command", "zero", "--duration", "9"},
         "--duration is not for --command"},
        {{"--detect", "--port", "Com1", "--command", "tare"}, "--detect is not for --command"},
        {{"--port", "Com1", "--allow-commands"},
         "--allow-commands is for --mqtt, --http, --modbus or --serve"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(refusal(arguments), message) << arguments.join(' ').toStdString();
    }
}

// Every format of the registry is taken by --protocol and listed in --help with its summary.
// A number beyond an int's range must be refused, not wrapped into one that passes.
TEST(ReaderOptions, HugeNumbersAreRefusedNotWrapped) {
    const QString limits =
        "--poll-interval and --stable-time go up to an hour, --stable-band up to 1000000";
    EXPECT_EQ(refusal({"--port", "Com1", "--protocol", "sics", "--poll-interval", "4294967396"}),
              limits);
    EXPECT_EQ(refusal({"--port", "Com1", "--stable-band", "4294967297"}), limits);
    EXPECT_EQ(refusal({"--port", "Com1", "--mqtt", "mqtt://b", "--mqtt-queue", "4294967297"}),
              "--mqtt-queue goes up to 10000000");
}

TEST(ReaderOptions, EveryRegisteredFormatIsOfferedAndTaken) {
    const QString help = helpText();
    for (const scale::FormatUnit* unit : scale::formatUnits()) {
        const QString name = QString::fromUtf8(unit->format.name.data(),
                                               static_cast<qsizetype>(unit->format.name.size()));
        EXPECT_EQ(refusal({"--port", "Com1", "--protocol", name}), "accepted") << name.toStdString();
        const QRegularExpression line(
            "\\n +" + QRegularExpression::escape(name) + " +" +
            QRegularExpression::escape(QString::fromUtf8(
                unit->format.summary.data(), static_cast<qsizetype>(unit->format.summary.size()))) +
            "\\n");
        EXPECT_TRUE(help.contains(line)) << name.toStdString();
    }
}

TEST(ReaderOptions, AFullReadingCommandLine) {
    const ParsedOptions parsed = parseReaderOptions(
        {"--port", "/dev/ttyUSB0", "--settings", "2400,E,7,1", "--protocol", "command",
         "--poll-interval", "250", "--format", "csv", "--output", "w.csv", "--errors",
         "--changes-only", "--stable-band", "3", "--stable-time", "800", "--reconnect-timeout",
         "30", "--count", "7"});
    ASSERT_TRUE(std::holds_alternative<ReaderOptions>(parsed)) << refusal({}).toStdString();
    const auto& options = std::get<ReaderOptions>(parsed);
    EXPECT_EQ(options.task, ReaderOptions::Task::Read);
    EXPECT_EQ(options.devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(options.settings, "2400,E,7,1");
    EXPECT_EQ(options.rules.format->name, "command");
    EXPECT_EQ(options.rules.pollIntervalMs, 250);
    EXPECT_EQ(options.rules.stableBand, 3);
    EXPECT_EQ(options.rules.stableMillis, 800);
    EXPECT_EQ(options.format, OutputFormat::Csv);
    EXPECT_EQ(options.outputPath, "w.csv");
    EXPECT_TRUE(options.choice.errors && options.choice.changesOnly && !options.choice.stableOnly);
    EXPECT_EQ(options.reconnectTimeoutMs, 30'000);
    EXPECT_EQ(options.count, 7);
    EXPECT_FALSE(options.durationMs.has_value());

    const auto com = std::get<ReaderOptions>(parseReaderOptions({"--port", "Com12"}));
    EXPECT_EQ(com.commPort, 12);
    EXPECT_TRUE(com.devicePath.isEmpty());
    EXPECT_FALSE(com.reconnectTimeoutMs.has_value());
    EXPECT_EQ(std::get<ReaderOptions>(parseReaderOptions({"--port", "ttyACM1"})).devicePath,
              "/dev/ttyACM1");
    EXPECT_EQ(std::get<ReaderOptions>(parseReaderOptions({"--port", "./link"})).devicePath,
              QDir::currentPath() + "/link");
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseReaderOptions({"--bad", "--help"})));
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseReaderOptions({"-h"})));
    EXPECT_TRUE(std::holds_alternative<VersionRequested>(parseReaderOptions({"--bad", "-V"})));
    const auto missing = parseReaderOptions({"--stations", "/nonexistent/plant.conf"});
    ASSERT_TRUE(std::holds_alternative<FileError>(missing));
    EXPECT_EQ(std::get<FileError>(missing).message,
              "cannot read the stations file /nonexistent/plant.conf: no such file or directory");

    // A listing for people unless jsonl is asked for.
    const auto ports = std::get<ReaderOptions>(parseReaderOptions({"--ports"}));
    EXPECT_EQ(ports.task, ReaderOptions::Task::Ports);
    EXPECT_EQ(ports.format, OutputFormat::Text);
    EXPECT_EQ(std::get<ReaderOptions>(parseReaderOptions({"--ports", "--format", "jsonl"})).format,
              OutputFormat::Jsonl);
}

TEST(ReaderOptions, StationsAndABroker) {
    const ParsedOptions parsed = parseReaderOptions(
        {"--station", "gate=Com2,2400,E,7,1,command", "--station", "silo=ttyUSB1,shentong",
         "--mqtt", "mqtts://[::1]", "--mqtt-user", "plant", "--mqtt-ca", "ca.pem", "--mqtt-queue",
         "50"},
        [](const char* name) {
            return QString::fromLatin1(name) == "SCALE_READ_MQTT_PASSWORD" ? QString("s3cret")
                                                                          : QString();
        });
    ASSERT_TRUE(std::holds_alternative<ReaderOptions>(parsed));
    const auto& options = std::get<ReaderOptions>(parsed);
    ASSERT_EQ(options.stations.size(), 2u);
    EXPECT_EQ(options.stations[0].name, "gate");
    EXPECT_EQ(options.stations[0].commPort, 2);
    EXPECT_EQ(options.stations[0].settings, "2400,E,7,1");
    EXPECT_EQ(options.stations[0].format->name, "command");
    EXPECT_EQ(options.stations[1].devicePath, "/dev/ttyUSB1");
    EXPECT_EQ(options.stations[1].settings, "9600,N,8,1");
    ASSERT_TRUE(options.mqtt.has_value());
    EXPECT_EQ(options.mqtt->host, "::1");
    EXPECT_EQ(options.mqtt->port, 8883);
    EXPECT_TRUE(options.mqtt->tls);
    EXPECT_EQ(options.mqtt->user, "plant");
    EXPECT_EQ(options.mqtt->password, "s3cret");
    EXPECT_EQ(options.mqtt->caFile, "ca.pem");
    EXPECT_EQ(options.mqtt->prefix, "scale-readout");
    EXPECT_EQ(options.mqtt->queueLimit, 50);
}

// The stations file's stations come first, then each --station in turn, wherever they stand.
TEST(ReaderOptions, StationsFileThenStationLinesInOrder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("plant"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# the yard\nyard=Com3,command\n");
    file.close();
    const ParsedOptions parsed = parseReaderOptions({"--station", "gate=Com1,continuous",
                                                     "--stations", file.fileName(), "--station",
                                                     "silo=Com2,sics"});
    ASSERT_TRUE(std::holds_alternative<ReaderOptions>(parsed));
    QStringList names;
    for (const StationConfig& station : std::get<ReaderOptions>(parsed).stations) {
        names << station.name;
    }
    EXPECT_EQ(names.join(' '), "yard gate silo");
    EXPECT_EQ(refusal({"--station", "yard=Com1,sics", "--stations", file.fileName()}),
              "station yard given twice");
}

TEST(ReaderOptions, FormatsFromTheSettingsFolderAndFormatsFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    QDir(folder.path()).mkpath(QStringLiteral("formats"));
    write("formats/silo.toml", "[[format]]\nname = \"silo\"\npattern = '(?<value>\\d+)'\n"
                               "request = \"W\"\n");
    write("line.toml", "[[format]]\nname = \"yard\"\npattern = '(?<value>\\d+)'\n");
    write("bad.toml", "[[format]]\nname = \"bad\"\n\npattern = '(?<value>\\d+'\n");

    const ParsedOptions parsed = parseReaderOptions(
        {"--station", "a=Com1,silo", "--station", "b=Com2,yard", "--formats",
         folder.filePath("line.toml")},
        {}, folder.filePath("formats"));
    ASSERT_TRUE(std::holds_alternative<ReaderOptions>(parsed))
        << std::get<UsageError>(parsed).message.toStdString();
    const auto& options = std::get<ReaderOptions>(parsed);
    ASSERT_EQ(options.stations.size(), 2u);
    EXPECT_EQ(options.stations[0].format->request, "W");
    EXPECT_EQ(options.stations[1].format, options.catalog->find("yard"));

    const auto refused = [&](const QStringList& arguments) {
        const ParsedOptions result = parseReaderOptions(arguments, {}, folder.filePath("formats"));
        const auto* error = std::get_if<UsageError>(&result);
        return error ? error->message : QStringLiteral("accepted");
    };
    EXPECT_EQ(refused({"--port", "Com1", "--formats", folder.filePath("bad.toml")}),
              folder.filePath("bad.toml") +
                  " line 4: pattern: missing closing parenthesis at character 13");
    EXPECT_EQ(refused({"--port", "Com1", "--protocol", "yard"}),
              "--protocol 'yard' is none of continuous, command, shentong, toledo, sics, ad, "
              "sbi, sma, rice-lake, cardinal, weigh-tronix, 8217, silo");
    EXPECT_EQ(refused({"--port", "Com1", "--protocol", "silo", "--poll-interval", "40"}),
              "accepted");
}

TEST(MqttCaFile, AFileThatWillNotDoIsNamedWithWhy) {
    QTemporaryDir folder;
    const QString good = folder.filePath("ca.pem");
    const QString key = folder.filePath("key.pem");
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        QFile other(key);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
    }
    EXPECT_EQ(caFileProblem(good), std::nullopt);
    EXPECT_EQ(caFileProblem(folder.filePath("none.pem")),
              "--mqtt-ca " + folder.filePath("none.pem") + ": no such file");
    EXPECT_EQ(caFileProblem(folder.path()), "--mqtt-ca " + folder.path() + ": not a file");
    EXPECT_EQ(caFileProblem(key), "--mqtt-ca " + key + ": holds no PEM certificate");
}

}  // namespace
}  // namespace scaleread
