#include "script/api/GlobalFunctions.h"

#include <cstdio>

namespace kestro::api {

namespace {

// Reports list it, but what it should store was never settled: it writes
// nothing and says so.
Variant saveStreamToDatabase(VariantArray&)
{
    std::fputs("kestro: SaveStreamToDatabase is not supported; nothing was written\n", stderr);
    return Variant(0);
}

} // namespace

// Files, folders, archives and pictures.
// Rows without a handler answer 0 until their code is built.
std::span<const GlobalFunction> fileGlobals()
{
    static const GlobalFunction rows[] = {
        {"function OpenFile(FileName: string; OpenWith: string = '');", nullptr, GlobalNone, "Files"},
        {"function FileExists(const FileName: string): boolean;", nullptr, GlobalNone, "Files"},
        {"function DirectoryExists(const Directory: string): boolean", nullptr, GlobalNone, "Files"},
        {"function GetFilesList(Path: string; ext: string = '*.*'; SubDirs: boolean = True): string", nullptr, GlobalNone, "Files"},
        {"function GetDirectories(Path: string; SearchPattern: string = '*'): string", nullptr, GlobalNone, "Files"},
        {"function RemoveDir(const Dir: string): Boolean", nullptr, GlobalNone, "Files"},
        {"function CopyFile(ExistingFileName, NewFileName: string; bFailIfExists: boolean = False): boolean", nullptr, GlobalNone, "Files"},
        {"function DeleteFile(const FileName: string): Boolean", nullptr, GlobalNone, "Files"},
        {"function RenameFile(const OldName, NewName: string): Boolean", nullptr, GlobalNone, "Files"},
        {"function ExtractFilePath(const FileName: string): string", nullptr, GlobalNone, "Files"},
        {"function ExtractFileDir(const FileName: string): string", nullptr, GlobalNone, "Files"},
        {"function ExtractFileDrive(const FileName: string): string", nullptr, GlobalNone, "Files"},
        {"function ExtractFileName(const FileName: string): string", nullptr, GlobalNone, "Files"},
        {"function ExtractFileExt(const FileName: string): string", nullptr, GlobalNone, "Files"},
        {"function SelectDirectory(const Caption: string; const Root: String; var Directory: string; optNewFolder: boolean = False; optShowFiles: boolean = False) : Boolean", nullptr, GlobalNone, "Files"},
        {"procedure WriteLnToFile(const FileName: string; text: string)", nullptr, GlobalNone, "Files"},
        {"function ChangeFileExt(const FileName, Extension: string): string", nullptr, GlobalNone, "Files"},
        {"function GetTempFileName: string", nullptr, GlobalNone, "Files"},
        {"function CreatedFileTime(const FileName: string; var FileTime: TDateTime): boolean", nullptr, GlobalNone, "Files"},
        {"function ModifiedFileTime(const FileName: string; var FileTime: TDateTime): boolean", nullptr, GlobalNone, "Files"},
        {"function AccessedFileTime(const FileName: string; var FileTime: TDateTime): boolean", nullptr, GlobalNone, "Files"},
        {"procedure DirectoryCopy(const SourceDirName, DestDirName: string)", nullptr, GlobalNone, "Files"},
        {"procedure DirectoryMove(const SourceDirName, DestDirName: string)", nullptr, GlobalNone, "Files"},
        {"function CreateDir(Dir: string): boolean", nullptr, GlobalNone, "Files"},
        {"function ForceDirectories(Dir: string): boolean", nullptr, GlobalNone, "Files"},
        {"procedure CompressDirectory(DirectoryName, ZlibFilename: string)", nullptr, GlobalNone, "Files"},
        {"procedure CompressFile(FileName, ZlibFilename: string)", nullptr, GlobalNone, "Files"},
        {"procedure DecompressFiles(const ZlibFilename, DestDirectory : string)", nullptr, GlobalNone, "Files"},
        {"function GetFileSize(const FileName: string): Int64", nullptr, GlobalNone, "Files"},
        {"function GetFileCreationTime(const FileName: string): TDateTime", nullptr, GlobalNone, "Files"},
        {"function GetFileLastWriteTime(const FileName: string): TDateTime", nullptr, GlobalNone, "Files"},
        {"function GetFileLastAccessTime(const FileName: string): TDateTime", nullptr, GlobalNone, "Files"},
        {"function JpegResize(InJpgFile, OutJpgFile: string; NewWidth: integer = -1; NewHeight: integer = -1; Quality: integer = 80)", nullptr, GlobalNone, "Files"},
        {"function PictureResizeToJpg(InFile, OutFile: string; NewWidth: integer = -1; NewHeight: integer = -1; Quality: integer = 80)", nullptr, GlobalNone, "Files"},
        {"function CompressZipDirectory(DirectoryName: string; ZipFileName: string): boolean", nullptr, GlobalNone, "Files"},
        {"function CompressZipFile(FileName: string; ZipFileName: string): boolean", nullptr, GlobalNone, "Files"},
        {"procedure ExtractZipFile(ZipFileName: string; Path: string)", nullptr, GlobalNone, "Files"},
        {"function SaveStreamToDatabase(Stream: TStream; TableName, FieldName: string; id: integer)",
         saveStreamToDatabase, GlobalReportOnly, "Database"},
    };
    return rows;
}

} // namespace kestro::api
