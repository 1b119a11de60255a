/*
 * Checks slicing, reverse search, printf-style formatting and raw buffer access of the string
 * class, and the indexing and clearing of the string array, on short literals.
 */
#include "CString.h"
#include "CStringArray.h"

#include <gtest/gtest.h>

TEST(CString, SlicesClampToTheString) {
    CString s("report.pdf");
    EXPECT_EQ(s.Left(6), "report");
    EXPECT_EQ(s.Mid(7), "pdf");
    EXPECT_EQ(s.Mid(7, 100), "pdf");
    EXPECT_EQ(s.Right(3), "pdf");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.ReverseFind('.'), 6);
    EXPECT_EQ(s.ReverseFind('/'), -1);
}

TEST(CString, FormatAndBuffer) {
    CString s;
    s.Format("%s-%03d.ppm", "/out/a", 7);
    EXPECT_EQ(s, "/out/a-007.ppm");
    char* p = s.GetBuffer(40);
    p[0] = 'X';
    p[1] = '\0';
    // ReleaseBuffer takes the length anew from the terminator set at p[1], so 14 characters shrink
    // to one.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "X");
}

TEST(CStringArray, AddReturnsIndex) {
    CStringArray a;
    EXPECT_EQ(a.Add("x"), 0);
    EXPECT_EQ(a.Add("y"), 1);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], "y");
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}
