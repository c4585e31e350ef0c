/*
 * Lists the internet, mail and security global functions as one static table. Each row pairs a
 * script declaration with its handler, a flag and the category it is listed under. The includes
 * bring in handlers from several areas: the web and mail functions, the adapter list, and the text
 * coding and cipher functions. The table is built once, on the first call, and every call returns
 * a span over that same storage.
 */
#include "script/api/GlobalFunctions.h"
#include "script/api/net/NetFunctions.h"
#include "script/api/system/NetworkAdapters.h"
#include "script/api/text/Cipher.h"
#include "script/api/text/TextCoding.h"

namespace kestro::api {

// Internet, mail and security. The security rows' handlers are the text
// area's (TextCoding, Cipher) and the adapter list the system area's; their
// rows stay here, in the order scripts and reports list them.
std::span<const GlobalFunction> netGlobals()
{
    // The array is static, so the returned span stays valid after the function returns. Every row
    // uses GlobalNone and is grouped by its last field, which is either Internet or Security.
    static const GlobalFunction rows[] = {
        {"function OpenURL(Url: string);", openUrl, GlobalNone, "Internet"},
        {"function StrToMD5 (s: string): string", strToMD5, GlobalNone, "Security"},
        {"function StrToSHA1 (s: string): string", strToSHA1, GlobalNone, "Security"},
        {"function StrToBase64 (s: string): string", strToBase64, GlobalNone, "Security"},
        {"function Base64ToStr (s: string): string", base64ToStr, GlobalNone, "Security"},
        {"function HTTPGet(Url: string; EnableExeption: boolean = False): string", httpGet, GlobalNone, "Internet"},
        {"function HTTPGetFile(Url: string; SaveToFile: string; EnableExeption: boolean = False): boolean", httpGetFile, GlobalNone, "Internet"},
        {"function HTTPPost(Url: string; ASource: TStrings): string", httpPost, GlobalNone, "Internet"},
        {"function SendMail(Host, Username, Password: string; Port: integer; FromAddress, Recipient, Subject, Msg: string; FileName: string='): boolean", sendMail, GlobalNone, "Internet"},
        {"function HTTPEncode(const AStr: string): string", httpEncode, GlobalNone, "Internet"},
        {"function GetAdaptersInfo(var slMac: TStringList; var slFriendlyName: TStringList; var slDescription: TStringList; var slType: TStringList): boolean", getAdaptersInfo, GlobalNone, "Internet"},
        {"function GetFirstMacAddress: string", getFirstMacAddress, GlobalNone, "Internet"},
        {"function EncryptFileRC5(FileName: string; Key: string): boolean", encryptFileRC5, GlobalNone, "Security"},
        {"function DecryptFileRC5(FileName: string; Key: string): boolean", decryptFileRC5, GlobalNone, "Security"},
        {"function EncryptStreamRC5(Stream: TStream; Key: string): boolean", encryptStreamRC5, GlobalNone, "Security"},
        {"function DecryptStreamRC5(Stream: TStream; Key: string): boolean", decryptStreamRC5, GlobalNone, "Security"},
        {"function EncryptRC5(Text: string; Key: string): string", encryptRC5, GlobalNone, "Security"},
        {"function DecryptRC5(Text: string; Key: string): string", decryptRC5, GlobalNone, "Security"},
        {"function EncodeString(const Input: string): string", encodeString, GlobalNone, "Security"},
        {"function DecodeString(const Input: string): string", decodeString, GlobalNone, "Security"},
        {"function Ping(Host: string; RaiseException: boolean = false; Timeout: integer = 1000): boolean", ping, GlobalNone, "Internet"},
        {"function PingEx(Host: string; Times: integer; var AvgMS: Double): boolean", pingEx, GlobalNone, "Internet"},
        {"function GetIPAddress: string", getIPAddress, GlobalNone, "Internet"},
    };
    // The array converts to a span whose size follows the rows, currently 23, so adding or
    // removing a row needs no other change here.
    return rows;
}

} // namespace kestro::api
