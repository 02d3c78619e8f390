#include "console/table_run.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/orbit_file.h"

namespace {

struct Inputs {
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    RunSettings settings;
};

// The shipped example: a low orbit whose grid covers its first pass.
Inputs Example() {
    Inputs in;
    std::memset(&in, 0, sizeof in);
    char error[ORBIT_ERROR_SIZE];
    OrbitRecords read{};
    EXPECT_TRUE(ReadOrbitFile("../examples/satvis/orbita.dat", read, error)) << error;
    in.orbit = read.orbit;
    in.site = read.site;
    in.pair = read.pair;
    in.settings = read.settings;
    return in;
}

// Runs table `table` of the inputs into /dev/null in the given format.
TableOutcome RunInto(const Inputs& in, int table, DataFormat format, float& stopped_at) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ReportFile report;
    std::memset(&report, 0, sizeof report);
    report.fd = fd;
    TableData data;
    data.format = format;
    data.azimuth = AzimuthConvention::NorthWest;
    data.table = table;
    data.rows = 0;
    data.file.fd = fd;
    data.file.error_number = 0;
    TableSink sink = {format, &report, &data, -1.0f};
    TableProgress progress = {ProgressKind::None, 0, 0, ProgressState{}, -1, ""};
    const TableInputs inputs = {&in.orbit, &in.site, &in.pair, &in.settings};
    R2cadaDiagnostic diagnostic;
    const TableOutcome outcome = RunTable(inputs, table, sink, progress, diagnostic);
    ::close(fd);
    stopped_at = sink.not_finite_time;
    return outcome;
}

// A baseline far beyond the Earth (the start-up check refuses it; here the
// records are handed over without that check) makes the difference tables
// overflow: the table stops at the first visible row instead of writing
// NaN or an infinity (the report's "NaN", JSON's null) as a result.
TEST(RunTable, StopsAtAValueThatIsNotFinite) {
    for (const DataFormat format : {DataFormat::Report, DataFormat::Csv, DataFormat::Json}) {
        Inputs in = Example();
        float stopped_at = 0.0f;
        EXPECT_EQ(RunInto(in, 6, format, stopped_at), TableOutcome::Complete);
        in.pair.baseline_length = 3.4e38f;
        EXPECT_EQ(RunInto(in, 6, format, stopped_at), TableOutcome::NotFinite);
        EXPECT_EQ(stopped_at, 10640.0f);  // the first row in view
    }
}

}  // namespace
