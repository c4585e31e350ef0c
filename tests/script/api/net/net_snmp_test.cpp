// The SNMP client from a project script against a private snmpd: values
// of each type as text, error status, writes, time-outs and traps.

#include "script/HostFixture.h"

#include "net/SnmpAgent.h"

#include <QRegularExpression>
#include <QUdpSocket>

namespace kestro::test {
namespace {

// Runs a script's TIdSNMP client against a private SNMP agent, one query per call, and matches
// each note against a pattern. Ask builds and frees a client per query, so nothing carries over
// between rows except the agent's own state, which the write and read rows rely on in order.
// Defaults checks what an untouched query holds and how reads and writes of the reply behave.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Ask notes the reply's error status followed by OID=value pairs. It notes 'no reply' when
// SendQuery returns false within the one-second receive time-out, and 'raised' on any exception.
const char* kScript = R"(
procedure Ask(Port: Integer; Community: string; PduType: Integer; Oid, Value: string; ValueType: Integer);
var S: TIdSNMP; I: Integer; R: string;
begin
  S := TIdSNMP.Create(frmMain);
  try
    S.Host := '127.0.0.1';
    S.Port := Port;
    S.Community := Community;
    S.ReceiveTimeout := 1000;
    S.Query.PDUType := PduType;
    S.Query.MIBAdd(Oid, Value, ValueType);
    if S.SendQuery then
    begin
      R := IntToStr(S.Reply.ErrorStatus);
      for I := 0 to S.Reply.ValueCount - 1 do
        R := R + '|' + S.Reply.ValueOID[I] + '=' + S.Reply.Value[I];
    end
    else
      R := 'no reply';
  except on E: Exception do R := 'raised'; end;
  S.Free;
  Note(R);
end;

procedure Defaults(Port: Integer);
var S: TIdSNMP; Before: string;
begin
  S := TIdSNMP.Create(nil);
  S.Host := '127.0.0.1';
  S.Port := Port;
  S.Query.MIBAdd('.1.3.6.1.2.1.1.6.0', '');
  Note(IntToStr(S.Query.PDUType) + ' ' + S.Query.Community + ' ' + IntToStr(S.Query.ValueCount) + ' ' + S.Query.ValueOID[0]);
  Note(BoolToStr(S.SendQuery, True) + ' ' + S.Reply.MIBGet('1.3.6.1.2.1.1.6.0') + ' [' + S.Reply.MIBGet('.1.3.6.1.2.1.1.99.0') + ']');
  Before := S.Reply.Value[0];
  S.Reply.Value[0] := 'changed';
  S.Reply.ValueOID[0] := '1.2.3';
  Note(BoolToStr(S.Reply.Value[0] = Before, True) + ' ' + S.Reply.ValueOID[0]);
  S.Free;
end;

begin
end.
)";

// Passed as integers to Ask's PduType.
enum { PDUGetRequest = 160, PDUGetNextRequest = 161, PDUSetRequest = 163, PDUTrap = 164 };

class NetSnmp : public ScriptApiTest {
protected:
    NetSnmp() : ScriptApiTest(kForms, kScript) {}
    // Type 4 is the default every row uses except the integer write.
    QString ask(int port, const char* community, int pdu, const char* oid, const char* value = "", int type = 4)
    {
        return call(QStringLiteral("Ask"), {Variant(port), Variant(QString::fromLatin1(community)), Variant(pdu), Variant(QString::fromLatin1(oid)),
                                            Variant(QString::fromUtf8(value)), Variant(type)});
    }
};

TEST_F(NetSnmp, ValuesErrorsAndWrites)
{
    SnmpAgent agent;
    ASSERT_TRUE(agent.running()) << agent.error().toStdString();
    const int port = agent.port();
    // Rows share one agent and run in order. The private community's write is read back by the
    // next row, and the public community's write must be refused or dropped, with the following
    // read still showing the earlier value. An unparsable OID and a value that does not fit type 2
    // both raise in the script.
    const struct {
        const char* community;
        int pdu;
        const char* oid;
        const char* value;
        int type;
        const char* expected; // a pattern for the whole note
    } cases[] = {
        {"public", PDUGetRequest, "1.3.6.1.2.1.1.1.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.1\.0=Kestro test agent)"},
        {"public", PDUGetRequest, ".1.3.6.1.2.1.1.2.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.2\.0=1\.3\.6\.1\.4\.1\.8072(\.\d+)+)"}, // an OID
        {"public", PDUGetRequest, "1.3.6.1.2.1.1.3.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.3\.0=\d+)"},                       // time ticks
        {"public", PDUGetRequest, "1.3.6.1.2.1.4.20.1.1.127.0.0.1", "", 4, R"(0\|[.\d]+=127\.0\.0\.1)"},                      // an address
        {"public", PDUGetRequest, "1.3.6.1.2.1.4.1.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.4\.1\.0=[12])"},                       // an integer
        {"public", PDUGetRequest, "1.3.6.1.2.1.11.1.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.11\.1\.0=\d+)"},                      // a counter
        {"public", PDUGetNextRequest, "1.3.6.1.2.1.1.1", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.1\.0=Kestro test agent)"},
        {"public", PDUGetRequest, "1.3.6.1.2.1.1.99.0", "", 4, R"(2\|1\.3\.6\.1\.2\.1\.1\.99\.0=)"},                         // no such name
        {"private", PDUSetRequest, "1.3.6.1.2.1.1.4.0", "ops@example.test", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.4\.0=ops@example\.test)"},
        {"public", PDUGetRequest, "1.3.6.1.2.1.1.4.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.4\.0=ops@example\.test)"},
        {"public", PDUSetRequest, "1.3.6.1.2.1.1.4.0", "intruder", 4, R"([1-9]\d*\|.*|no reply)"}, // not the read community's to write
        {"public", PDUGetRequest, "1.3.6.1.2.1.1.4.0", "", 4, R"(0\|1\.3\.6\.1\.2\.1\.1\.4\.0=ops@example\.test)"},
        {"private", PDUSetRequest, "1.3.6.1.2.1.1.4.0", "not a number", 2, "raised"},
        {"public", PDUGetRequest, "1.3.x.6", "", 4, "raised"},
        {"wrong", PDUGetRequest, "1.3.6.1.2.1.1.1.0", "", 4, "no reply"}, // v1 agents drop an unknown community
        {"public", PDUTrap, "1.3.6.1.2.1.1.1.0", "going down", 4, "no reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oid) + " " + c.community + " " + std::to_string(c.pdu));
        const QString got = ask(port, c.community, c.pdu, c.oid, c.value, c.type);
        // Wrapping the pattern in \A(?:...)\z forces a match of the whole note and keeps
        // alternatives such as '...|no reply' inside the group.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(QString::fromLatin1(c.expected))).match(got).hasMatch()) << got.toStdString();
    }
    // Without a PDUType or value type, the query is a GetRequest (160) under 'public', and the
    // reply lists OIDs without the leading dot. MIBGet finds the value with or without that dot
    // and returns empty for an absent OID. Writes to the reply's Value and ValueOID leave both
    // unchanged.
    EXPECT_EQ(call(QStringLiteral("Defaults"), {Variant(port)}),
              QStringLiteral("160 public 1 .1.3.6.1.2.1.1.6.0\nTrue Test lab []\nTrue 1.3.6.1.2.1.1.6.0"));
}

TEST_F(NetSnmp, NoReplyWithinTheTimeOutIsFalse)
{
    QUdpSocket silent; // bound, never answers
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    // Nothing answers, so Ask waits out its 1000 ms time-out and notes 'no reply'.
    EXPECT_EQ(ask(silent.localPort(), "public", PDUGetRequest, "1.3.6.1.2.1.1.1.0"), QStringLiteral("no reply"));
    EXPECT_TRUE(silent.hasPendingDatagrams() || silent.waitForReadyRead(5000)); // the query did go out
}

} // namespace
} // namespace kestro::test
