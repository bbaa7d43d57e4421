// The main window over the shipped patterns, with the pattern editor and the pattern test
// window wired to it as the program wires them.
#pragma once

#include "MainMosaicFixture.h"
#include "patterns/ShippedPatterns.h"
#include "windows/editors/EditorWindows.h"
#include "windows/editors/fm_DefMosaic.h"
#include "windows/editors/fm_Test.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess::test {

struct PatternWindowsFixture {
    MainMosaicFixture main;
    std::unique_ptr<TfmDefMosaic> editor;
    std::unique_ptr<TfmTest> test;
    PatternWindowsFixture() {
        main->FormCreate();
        EXPECT_TRUE(WriteShippedPatterns(main.work + "Pat"));
        main->ScanPatterns();
        editor = std::make_unique<TfmDefMosaic>(main.dialogs, main.work + "Pat/");
        TPatternTestEnvironment env;
        env.Dialogs = &main.dialogs;
        env.PatternFolder = main.work + "Pat/";
        test = std::make_unique<TfmTest>(env);
        AttachPatternWindows(*main, *editor, *test);
    }
};

} // namespace tess::test
