#pragma once
// settings.ini and the per-user store. Every key of settings.ini is read and
// written here, and the rule that chooses the settings folder lives here.
//
// The per-user store stands in for the registry key of the original design:
// $XDG_CONFIG_HOME/ZenthraConfigs/<project key>.ini (mode 0600) holds
// SettingsInAppData and fordata; the per-user settings folder is
// $XDG_CONFIG_HOME/Zenthra/Configs/<project key>/. The project key is the
// executable's name when the project is the executable's own folder, else
// the project folder's name and a short hash of its absolute path, so two
// projects never share these values.

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>

class QWidget;

namespace kestro::archive {
struct ArchiveLimits;
}

namespace kestro {

// The MySQL connection dialog's fields, as the settings read and write them.
struct MySQLSettings {
    QString server;
    QString port = QStringLiteral("3306");
    QString user;
    QString password;
    QString database;
    bool savePassword = false;
    QString sslCa; // [mysql] SSLCA: verify the server against this CA file; read only
};

// What the settings need of a data grid to keep its column layout.
class GridLayout {
public:
    GridLayout() { registry().append(this); }
    GridLayout(const GridLayout&) { registry().append(this); }
    GridLayout& operator=(const GridLayout&) = default;
    virtual ~GridLayout() { registry().removeOne(this); }
    // Every grid alive, in the order made: no window has to be searched.
    static const QList<GridLayout*>& all() { return registry(); }
    virtual QString layoutFormName() const = 0;  // Name of the form that owns the grid
    virtual QString layoutGridName() const = 0;  // Name of the grid
    virtual bool layoutUsed() const = 0;         // filled from the database since start-up
    virtual int layoutColumnCount() const = 0;
    virtual void layoutAddTextColumns(int count, int width) = 0;
    virtual int layoutColumnWidth(int column) const = 0;
    virtual void layoutSetColumnWidth(int column, int width) = 0;
    virtual void layoutBeginUpdate() {}
    virtual void layoutEndUpdate() {}

private:
    // Widgets live in the GUI thread only. Never freed: a grid may outlive
    // the static objects at exit.
    static QList<GridLayout*>& registry()
    {
        static auto* grids = new QList<GridLayout*>;
        return *grids;
    }
};

// --- locations -----------------------------------------------------------

QString ProjectKeyFor(const QString& projectDir, const QString& executablePath);
QString ProjectKey(); // of ProjectDir and this executable
// The project folder with a trailing "/" (the current folder when ProjectDir is empty).
QString ProgramSettingsDir();
// 26 (the roaming application-data folder): $XDG_CONFIG_HOME or ~/.config,
// without a trailing "/"; empty for other numbers.
QString GetSpecialFolderPath(int csidl);
QString PerUserSettingsDir(); // ends in "/"
QString PerUserStoreFile();
QString SettingsFile();       // SettingsDir + "settings.ini"

// --- the per-user store ----------------------------------------------------

bool ReadSettingsInAppData();
// Creates the store when missing; false when it cannot be written.
bool WriteSettingsInAppData(bool value);

// The key that scrambles the saved password: [mysql] ScrambleKey of
// settings.ini, by default the original fixed key.
QString ScrambleKey();
// Load: reads fordata and returns the plain password (Password when there
// is no store). Save: scrambles Password, stores it and returns the
// scrambled text. The store keeps the scrambled UTF-16 units as hexadecimal,
// so NUL and unpaired surrogates survive.
QString ScrambleMySQLPassword(const QString& password, bool load);
QString ScrambleText(const QString& text, const QString& key, bool unscramble);

// --- the settings folder ----------------------------------------------------

// SettingsDir becomes the project folder, or the per-user folder when
// SettingsInAppData holds; settings.ini is copied into a per-user folder
// that has none. A per-user folder that cannot be created gives the box
// "Can't create directory for settings.ini" with `errorCaption` and leaves
// SettingsDir as it was. Returns false in that case.
bool ChooseSettingsDir(const QString& errorCaption, QWidget* owner = nullptr, bool copyIni = true);
// When the settings folder changes in a run, the user's settings go along:
// every key of `fromDir`'s settings.ini is written into `toDir`'s, whose
// other keys stay. [Options] server follows the old file also where it has
// none, as no path there is the choice of the project's own database file.
// False when the new file cannot be written.
bool CarrySettings(const QString& fromDir, const QString& toDir);

// --- settings.ini -----------------------------------------------------------

void LoadOptions(QString& dbFile);
// rbAppFolder: remove the stored path; rbDBFilename with a file name: store
// it. Then the restart notice. False (and a box) when the file cannot be written.
bool SaveOptions(bool appFolder, bool dbFilename, const QString& fileName, QWidget* owner);

// Sets IsMySQL from [Options] DBMS and, for MySQL, fills `dialog`.
void LoadDBMSSettings(MySQLSettings& dialog);
// False when settings.ini cannot be written.
bool SaveDBMSSettings(const MySQLSettings& dialog);

// Grid layouts: the grids of every top-level window (found among their
// descendants), or the given ones.
bool SaveGridSettings();
bool SaveGridSettings(const QList<GridLayout*>& grids);
void LoadGridSettings();
void LoadGridSettings(const QList<GridLayout*>& grids);
QList<GridLayout*> AllGridLayouts();

// [Map]: the addresses of the map's services, "{...}" marking what a
// request fills in. Empty ones work offline (no tiles; geocoding refused).
struct MapServices {
    QString tileUrl;             // {z}/{x}/{y}, {key}
    QString geocoderUrl;         // {address}, {key}
    QString reverseGeocoderUrl;  // {lat}, {lon}, {key}
    QString elevationUrl;        // {lat}, {lon}, {key}
};
MapServices MapServiceSettings();

// [Options] AnsiCodePage: windows-1251 by default for Russian-speaking
// users, else windows-1252.
QByteArray AnsiCodePage();

// [Net]: the headers the main window's HTTP client sends (Accept,
// UserAgent; browser-like values by default) and a PEM file of certificates
// trusted besides the system store (CAFile; none by default).
struct NetSettings {
    QString accept;
    QString userAgent;
    QString caFile;
};
NetSettings ReadNetSettings();

// [SMS]: the two gateways' addresses and the SOAP gateway's namespace; empty
// when not set.
struct SmsSettings {
    QString soapGatewayUrl;
    QString soapNamespace;
    QString httpGatewayUrl;
};
SmsSettings ReadSmsSettings();

// Bounds on what project files, archives and saved layouts may ask of the
// program, so that a damaged or hostile file is refused with a clear error
// rather than crashing or hanging it. Each is a key of [Options]; a missing
// value, or one that is not a positive number, takes the default.
enum class Limit {
    FormControls,  // FormControlLimit: controls on one form (10,000)
    GridColumns,   // GridColumnLimit: columns a saved grid layout adds (10,000)
    ArchiveEntry,  // ArchiveEntryLimit: bytes one archive entry unpacks to (256 MiB)
    ArchiveTotal,  // ArchiveTotalLimit: bytes one archive unpacks to in all (1 GiB)
    ArchiveRatio,  // ArchiveRatioLimit: times its compressed size a picture may grow (100)
    ReportObjects, // ReportObjectLimit: band runs (hidden bands too) and objects of one report prepare (1,000,000)
    NetTime,       // NetTimeLimit: seconds one network exchange may take (600)
    NetMemory,     // NetMemoryLimit: bytes of a network answer held in memory (128 MiB)
    NetFile,       // NetFileLimit: bytes a download may write to a file (2 GiB)
};
qint64 ReadLimit(Limit which);
// Several bounds from one read of the file, in the order asked.
QList<qint64> ReadLimits(std::initializer_list<Limit> which);
// The key that sets it, for messages.
QString LimitKey(Limit which);
// Where a person sets it: "<key> in [Options] of settings.ini".
QString LimitPlace(Limit which);
// The archive bounds above; the picture container adds the ratio.
archive::ArchiveLimits ReadArchiveLimits(bool pictures);

// [Script]: StopOfferAfter, the seconds a script may run without letting
// the window answer before the user is asked whether to stop it (10 by
// default, 0 never asks); CallMemory, the megabytes the calls under way of
// a script may hold (1024 by default).
struct ScriptSettings {
    int stopOfferSeconds = 10;
    qint64 callMemoryMB = 1024;
};
ScriptSettings ReadScriptSettings();

} // namespace kestro
