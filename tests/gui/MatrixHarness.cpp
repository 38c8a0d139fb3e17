// For the Xvfb session only: the single-task worksheet with the correlation-matrix entry
// switched on for three named variables, on the real platform layer, and a window holding a
// text to copy. When Return accepts the matrix, it is written as CSV to the file named by the
// first argument and the program ends.
// Usage: matrix_harness OUTPUT.csv TEXT-TO-COPY
#include <fstream>
#include <iostream>

#include <QApplication>
#include <QPlainTextEdit>

#include "matrix/MatrixText.h"
#include "platform/QtPlatform.h"
#include "results/Metrics_Papers.h"
#include "viewer/TemplateResults.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/TemplateForm.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    QApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: matrix_harness OUTPUT.csv TEXT-TO-COPY\n";
        return 64;
    }
    platform::QtPlatform platform;
    Forms forms = CreateForms(platform, MakeSingleTaskMode(SingleTaskIdentity()));
    TfrmTemplate& worksheet = *forms.frmTemplate;
    worksheet.EnableMatrixInput(3, {"Memory", "Speed", "Naming"});
    const std::string output = argv[1];
    QObject::connect(worksheet.frmMatrix, &MatrixWindow::MatrixAccepted, &app, [&] {
        std::ofstream(output, std::ios::binary) << matrix::WriteMatrixCsv(*worksheet.frmMatrix->Accepted());
        QApplication::quit();
    });
    QPlainTextEdit source;
    source.setWindowTitle(QStringLiteral("Clipboard source"));
    source.setPlainText(QString::fromLocal8Bit(argv[2]));
    source.resize(300, 150);
    source.move(850, 50);
    source.show();
    worksheet.show();
    return app.exec();
}
