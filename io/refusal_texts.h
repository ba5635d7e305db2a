#pragma once

// The Japanese words in which the programs tell a teacher or a pupil why a
// file gives no keys, all in one place so that a wording is changed once.
// Each is one line without the file's name: the class table puts it beside
// the name, the page inside a sentence of its own.

namespace io {

inline constexpr char kRefusalMissing[] = "ファイルが見つかりません";
inline constexpr char kRefusalNotPermitted[] = "ファイルを読む許可がありません";
inline constexpr char kRefusalFolder[] = "フォルダなので読めません";
inline constexpr char kRefusalUnreadable[] = "ファイルを読めません";
// Names of what holds no file to read, and is never waited on.
inline constexpr char kRefusalDevice[] = "ファイルではなく装置（デバイス）なので読めません";
inline constexpr char kRefusalSocket[] = "ファイルではなくソケットなので読めません";
inline constexpr char kRefusalPipeWithoutWriter[] = "書き込むプログラムのないパイプなので読めません";
inline constexpr char kRefusalTooLarge[] = "大きすぎて、保存した画像でもキーの記録でもありません";
inline constexpr char kRefusalNoKeys[] =
    "キーの記録が入っていない画像です（この授業のプログラムで保存した画像ではありません）";
inline constexpr char kRefusalCutOff[] = "画像が途中で切れています";
inline constexpr char kRefusalDamagedPicture[] = "画像が壊れています";
inline constexpr char kRefusalDamagedKeys[] = "画像の中のキーの記録が壊れています";
// A place in a script: the line, this, the column, then kRefusalColumn.
inline constexpr char kRefusalLine[] = " 行 ";
inline constexpr char kRefusalColumn[] = " 文字目";
// Keys in a picture that are no key script, around the place they stop being one.
inline constexpr char kRefusalKeysNotAScriptBefore[] = "画像の中のキーの記録が読めません（";
inline constexpr char kRefusalKeysNotAScriptAfter[] = "）";
// Bytes that are neither a picture nor a script, around the place the
// reading as a script gives up.
inline constexpr char kRefusalNeitherBefore[] = "保存した画像でもキーの記録でもありません（";
inline constexpr char kRefusalNeitherAfter[] = "で読めなくなります）";
// A key script where only a picture is taken (the page opens pictures).
inline constexpr char kRefusalNotAPicture[] = "保存した画像のファイルではありません";

// Why a file of a ZIP archive of hand-ins, or the archive itself, is not
// read (io/zip_archive.h); the class table puts the path in the archive, or
// the archive's name, beside it.
inline constexpr char kRefusalArchiveUnsafePath[] =
    "フォルダの外を指しうる名前（「..」や「\\」を含む名前、「/」や「C:」で始まる名前）なので読みません";
inline constexpr char kRefusalArchiveEncrypted[] = "パスワードがかかっているので読めません";
inline constexpr char kRefusalArchiveMethod[] = "対応していない圧縮方式なので読めません";
inline constexpr char kRefusalArchiveDamagedEntry[] = "ZIP ファイルの中のこのファイルが壊れています";
inline constexpr char kRefusalArchiveDamaged[] = "ZIP ファイルが壊れています";
// More files than a class table takes, around the most it takes.
inline constexpr char kRefusalArchiveTooManyBefore[] = "ファイルが多すぎて読めません（";
inline constexpr char kRefusalArchiveTooManyAfter[] = " 個まで）";

}  // namespace io
