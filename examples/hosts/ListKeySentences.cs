// A C# host of the C interface (mybook.h): prints the English of every key
// sentence of the book named by its one argument, as "LESSON.SENTENCE: text".
// Build and run with Mono: mcs ListKeySentences.cs && mono ListKeySentences.exe BOOK
// (ListKeySentences.exe.config maps "mybook_c" to libmybook_c.so.0 on Linux;
// on Windows it is mybook_c.dll).
using System;
using System.Runtime.InteropServices;
using System.Text;

static class MyBook {
  const string Lib = "mybook_c";

  // Each enum of mybook.h crosses as a 32-bit int.
  public const int OK = 0;
  public const int KEY_SENTENCES = 1;      // mybook_section
  public const int SENTENCE_ENGLISH = 0x503;  // mybook_field

  // Paths and passwords are NUL-terminated UTF-8 bytes, never the default
  // (ANSI) string marshalling; a null array is NULL.
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern int mybook_open(byte[] pathUtf8, byte[] passwordUtf8, out IntPtr book);
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern void mybook_close(IntPtr book);
  // Static text: read through the pointer, never marshalled as a string,
  // which the runtime would free.
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern IntPtr mybook_status_name(int status);
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern int mybook_lesson_count(IntPtr book, out uint count);
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern int mybook_section_count(IntPtr book, uint lesson, int section,
                                                out uint count);
  [DllImport(Lib, CallingConvention = CallingConvention.Cdecl)]
  public static extern int mybook_string_utf8(IntPtr book, uint lesson, int section, uint item,
                                              uint paragraph, uint sentence, int field,
                                              byte[] buffer, UIntPtr capacity,
                                              out UIntPtr needed);

  public static byte[] Utf8Z(string text) { return Encoding.UTF8.GetBytes(text + "\0"); }

  // The NUL-terminated UTF-8 text at `p`, which stays the library's.
  public static string Utf8At(IntPtr p) {
    int n = 0;
    while (Marshal.ReadByte(p, n) != 0) ++n;
    byte[] bytes = new byte[n];
    Marshal.Copy(p, bytes, 0, n);
    return Encoding.UTF8.GetString(bytes);
  }

  // A sentence's string: its length first (a NULL buffer of capacity 0),
  // then the text into a buffer that holds it and its NUL.
  public static string SentenceString(IntPtr book, uint lesson, uint sentence, int field) {
    UIntPtr needed;
    int s = mybook_string_utf8(book, lesson, KEY_SENTENCES, 0, 0, sentence, field, null,
                               UIntPtr.Zero, out needed);
    if (s != OK) throw new Exception(Utf8At(mybook_status_name(s)));
    byte[] buffer = new byte[(int)needed.ToUInt32() + 1];
    s = mybook_string_utf8(book, lesson, KEY_SENTENCES, 0, 0, sentence, field, buffer,
                           (UIntPtr)buffer.Length, out needed);
    if (s != OK) throw new Exception(Utf8At(mybook_status_name(s)));
    return Encoding.UTF8.GetString(buffer, 0, buffer.Length - 1);
  }
}

static class ListKeySentences {
  static int Main(string[] args) {
    if (args.Length != 1) {
      Console.Error.WriteLine("usage: ListKeySentences BOOK");
      return 2;
    }
    IntPtr book;
    int s = MyBook.mybook_open(MyBook.Utf8Z(args[0]), null, out book);
    if (s != MyBook.OK) {
      Console.Error.WriteLine(args[0] + ": " + MyBook.Utf8At(MyBook.mybook_status_name(s)));
      return 1;
    }
    try {
      var stdout = new System.IO.StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
      uint lessons;
      MyBook.mybook_lesson_count(book, out lessons);
      for (uint l = 0; l < lessons; ++l) {
        uint n;
        MyBook.mybook_section_count(book, l, MyBook.KEY_SENTENCES, out n);
        for (uint i = 0; i < n; ++i) {
          string english = MyBook.SentenceString(book, l, i, MyBook.SENTENCE_ENGLISH);
          stdout.Write((l + 1) + "." + (i + 1) + ": " + english + "\n");
        }
      }
      stdout.Flush();
      return 0;
    } finally {
      MyBook.mybook_close(book);
    }
  }
}
