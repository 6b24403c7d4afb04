{ A Delphi host of the C interface (mybook.h), in Free Pascal's Delphi mode:
  prints the English of every key sentence of the book named by its one
  argument, as "LESSON.SENTENCE: text". The library is loaded at run time
  by its runtime name, libmybook_c.so.0 (mybook_c.dll on Windows).
  Build: fpc -Mdelphi list_key_sentences.pas }
program list_key_sentences;

{$ifdef FPC}{$mode delphi}{$endif}

uses
  {$ifdef FPC}dynlibs,{$else}Windows,{$endif} SysUtils;

const
  {$ifdef MSWINDOWS}
  MyBookLibrary = 'mybook_c.dll';
  {$else}
  MyBookLibrary = 'libmybook_c.so.0';
  {$endif}
  { Each enum of mybook.h crosses as a 32-bit integer (Int32), whatever
    size Delphi gives its own enumerations. }
  MYBOOK_OK = 0;
  MYBOOK_KEY_SENTENCES = 1;
  MYBOOK_SENTENCE_ENGLISH = $503;

type
  { Paths and passwords are NUL-terminated UTF-8 (PAnsiChar of a UTF8String);
    size_t is NativeUInt. }
  TMyBookOpen = function(Path, Password: PAnsiChar; out Book: Pointer): Int32; cdecl;
  TMyBookClose = procedure(Book: Pointer); cdecl;
  TMyBookStatusName = function(Status: Int32): PAnsiChar; cdecl;
  TMyBookLessonCount = function(Book: Pointer; out Count: UInt32): Int32; cdecl;
  TMyBookSectionCount = function(Book: Pointer; Lesson: UInt32; Section: Int32;
    out Count: UInt32): Int32; cdecl;
  TMyBookStringUtf8 = function(Book: Pointer; Lesson: UInt32; Section: Int32;
    Item, Paragraph, Sentence: UInt32; Field: Int32; Buffer: PAnsiChar;
    Capacity: NativeUInt; out Needed: NativeUInt): Int32; cdecl;

var
  Lib: TLibHandle;
  mybook_open: TMyBookOpen;
  mybook_close: TMyBookClose;
  mybook_status_name: TMyBookStatusName;
  mybook_lesson_count: TMyBookLessonCount;
  mybook_section_count: TMyBookSectionCount;
  mybook_string_utf8: TMyBookStringUtf8;

function Needed(Name: string): Pointer;
begin
  Result := GetProcAddress(Lib, Name);
  if Result = nil then
  begin
    WriteLn(ErrOutput, MyBookLibrary, ' has no ', Name);
    Halt(1);
  end;
end;

{ A key sentence's English: its length first (a NULL buffer of capacity 0),
  then the text into a buffer that holds it and its NUL. }
function English(Book: Pointer; Lesson, Sentence: UInt32): UTF8String;
var
  Size: NativeUInt;
begin
  Result := '';
  if mybook_string_utf8(Book, Lesson, MYBOOK_KEY_SENTENCES, 0, 0, Sentence,
    MYBOOK_SENTENCE_ENGLISH, nil, 0, Size) <> MYBOOK_OK then Exit;
  SetLength(Result, Size);
  if Size > 0 then
    mybook_string_utf8(Book, Lesson, MYBOOK_KEY_SENTENCES, 0, 0, Sentence,
      MYBOOK_SENTENCE_ENGLISH, PAnsiChar(Result), Size + 1, Size);
end;

var
  Book: Pointer;
  Path: UTF8String;
  Status: Int32;
  Lessons, Count, L, I: UInt32;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(ErrOutput, 'usage: list_key_sentences BOOK');
    Halt(2);
  end;
  Lib := LoadLibrary(MyBookLibrary);
  if Lib = 0 then
  begin
    WriteLn(ErrOutput, 'cannot load ', MyBookLibrary);
    Halt(1);
  end;
  mybook_open := TMyBookOpen(Needed('mybook_open'));
  mybook_close := TMyBookClose(Needed('mybook_close'));
  mybook_status_name := TMyBookStatusName(Needed('mybook_status_name'));
  mybook_lesson_count := TMyBookLessonCount(Needed('mybook_lesson_count'));
  mybook_section_count := TMyBookSectionCount(Needed('mybook_section_count'));
  mybook_string_utf8 := TMyBookStringUtf8(Needed('mybook_string_utf8'));

  Path := UTF8String(ParamStr(1));
  Status := mybook_open(PAnsiChar(Path), nil, Book);
  if Status <> MYBOOK_OK then
  begin
    { Static text of the library: read, never freed. }
    WriteLn(ErrOutput, ParamStr(1), ': ', mybook_status_name(Status));
    Halt(1);
  end;
  { Counts are UInt32: "for I := 0 to Count - 1" would wrap on a count of 0. }
  mybook_lesson_count(Book, Lessons);
  L := 0;
  while L < Lessons do
  begin
    mybook_section_count(Book, L, MYBOOK_KEY_SENTENCES, Count);
    I := 0;
    while I < Count do
    begin
      WriteLn(L + 1, '.', I + 1, ': ', English(Book, L, I));
      Inc(I);
    end;
    Inc(L);
  end;
  mybook_close(Book);
end.
