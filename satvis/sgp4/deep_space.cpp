// Deep-space terms of the propagator: the Moon's and the Sun's long-periodic
// and secular effects, and the resonance of 12 h and 24 h orbits with the
// Earth's tesseral harmonics. The numeric constants are those of the theory
// (lunar and solar mean motions in rad/min, their orbit eccentricities,
// inclination of the ecliptic, resonance harmonic coefficients).
#include "sgp4/deep_space.h"

#include <cmath>

namespace {

constexpr double TWO_PI = 2.0 * M_PI;
constexpr double ZES = 0.01675;         // eccentricity of the Sun's apparent orbit
constexpr double ZEL = 0.05490;         // eccentricity of the Moon's orbit
constexpr double ZNS = 1.19459e-5;      // Sun's mean motion, rad/min
constexpr double ZNL = 1.5835218e-4;    // Moon's mean motion, rad/min
constexpr double EARTH_TURN = 4.37526908801129966e-3;  // Earth's rotation, rad/min

// Long-periodic terms of one body (Sun or Moon) at mean anomaly zm.
struct BodyTerms {
    double e, i, l, gh, h;
};

}  // namespace

// Runs the same geometry for the Sun and the Moon and leaves two kinds of result. The sums in s
// feed the secular rates of DeepSpaceResonanceInit, the coefficients in deep feed
// DeepSpacePeriodic, so this has to run before either of them.
void LunarSolarCoefficients(const Sgp4Model& model, double tc, DeepSpaceTerms& deep,
                            LunarSolarSetup& s) {
    const Sgp4Elements& el = model.elements;
    const double c1ss = 2.9864797e-6;
    const double c1l = 4.7968065e-7;
    const double zsinis = 0.39785416;  // sine and cosine of the ecliptic's inclination
    const double zcosis = 0.91744867;
    const double zcosgs = 0.1945905;   // argument of the Sun's perigee
    const double zsings = -0.98088458;

    const double nm = model.no;
    const double em = el.eccentricity;
    const double snodm = std::sin(el.node);
    const double cnodm = std::cos(el.node);
    const double sinomm = std::sin(el.perigee);
    const double cosomm = std::cos(el.perigee);
    s.sinim = std::sin(el.inclination);
    s.cosim = std::cos(el.inclination);
    s.emsq = em * em;
    // The eccentricity must be below 1: the root of betasq is a divisor in s2 further down.
    const double betasq = 1.0 - s.emsq;
    const double rtemsq = std::sqrt(betasq);

    // DeepSpacePeriodic subtracts these offsets from its sums; at zero the full periodic terms are
    // applied.
    deep.peo = 0.0;
    deep.pinco = 0.0;
    deep.plo = 0.0;
    deep.pgho = 0.0;
    deep.pho = 0.0;

    // The Moon's node and orbit orientation at the day (days from 1900 Jan 0.5).
    const double day = el.epoch_days + 18261.5 + tc / 1440.0;
    // fmod keeps the sign of its argument. At day 18261.5 the sum is -12.354, which becomes
    // -6.071; that does no harm, since the angle ends up only in sines and cosines.
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, TWO_PI);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    // Cosine of the inclination of the Moon's orbit to the equator. It swings between 0.878 and
    // 0.949 (about 28.6 to 18.3 degrees) as the node turns, so zsinil stays above 0.31 and can be
    // divided by.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    // zsinhl stays below 0.29 in size, so the root is real and the cosine lies between 0.95 and 1.
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    // Longitude of the Moon's perigee. It is used twice: here for the orientation of the orbit,
    // and at the end to turn the Moon's mean longitude into its mean anomaly.
    const double gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    // atan2 keeps the quadrant, which the quotient zx / zy alone would lose.
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx);
    const double zsingl = std::sin(zx);

    // First the Sun, then the Moon: the same geometry with each body's orbit.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
    double zcosh = cnodm, zsinh = snodm;
    double cc = c1ss;
    const double xnoi = 1.0 / nm;
    // The order of the two passes is fixed: the variables start with the Sun's orientation, and
    // the Sun's branch ends by loading the Moon's.
    for (int body = 0; body < 2; ++body) {
        // a1 to a10 express the axes of the body's orbit in a frame tied to the satellite's node
        // and inclination; x1 to x8 then turn them by the satellite's argument of perigee.
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        const double a2 = s.cosim * a7 + s.sinim * a8;
        const double a4 = s.cosim * a9 + s.sinim * a10;
        const double a5 = -s.sinim * a7 + s.cosim * a8;
        const double a6 = -s.sinim * a9 + s.cosim * a10;

        const double x1 = a1 * cosomm + a2 * sinomm;
        const double x2 = a3 * cosomm + a4 * sinomm;
        const double x3 = -a1 * sinomm + a2 * cosomm;
        const double x4 = -a3 * sinomm + a4 * cosomm;
        const double x5 = a5 * sinomm;
        const double x6 = a6 * sinomm;
        const double x7 = a5 * cosomm;
        const double x8 = a6 * cosomm;

        const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * s.emsq;
        double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * s.emsq;
        double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * s.emsq;
        const double z11 = -6.0 * a1 * a5 + s.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        const double z12 = -6.0 * (a1 * a6 + a3 * a5) +
                           s.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        const double z13 = -6.0 * a3 * a6 + s.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        const double z21 = 6.0 * a2 * a5 + s.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        const double z22 = 6.0 * (a4 * a5 + a2 * a6) +
                           s.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        const double z23 = 6.0 * a4 * a6 + s.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // Finishes z1 to z3 in place from their first values, so these lines must follow the ones
        // above. For a circular orbit z1 becomes 6 (a1^2 + a2^2) + z31.
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        // s3 scales with the body's strength over the satellite's mean motion, and the others
        // follow from it. s1 carries the eccentricity as a factor, so for a circular orbit the
        // eccentricity gets neither a periodic nor a secular change from either body.
        const double s3 = cc * xnoi;
        const double s2 = -0.5 * s3 / rtemsq;
        const double s4 = s3 * rtemsq;
        const double s1 = -15.0 * em * s4;
        const double s5 = x1 * x3 + x2 * x4;
        const double s6 = x2 * x3 + x1 * x4;
        const double s7 = x2 * x4 - x1 * x3;

        if (body == 0) {
            // Sun
            s.ss1 = s1; s.ss2 = s2; s.ss3 = s3; s.ss4 = s4; s.ss5 = s5;
            s.sz1 = z1; s.sz3 = z3; s.sz11 = z11; s.sz13 = z13;
            s.sz21 = z21; s.sz23 = z23; s.sz31 = z31; s.sz33 = z33;
            // The digit in each name tells which function of the body's position the coefficient
            // multiplies in DeepSpacePeriodic: 2 goes with f2, 3 with f3 and 4 with the sine of
            // the true anomaly. With zero eccentricity sl4 is 42 s3 ZES.
            deep.se2 = 2.0 * s1 * s6;
            deep.se3 = 2.0 * s1 * s7;
            deep.si2 = 2.0 * s2 * z12;
            deep.si3 = 2.0 * s2 * (z13 - z11);
            deep.sl2 = -2.0 * s3 * z2;
            deep.sl3 = -2.0 * s3 * (z3 - z1);
            deep.sl4 = -2.0 * s3 * (-21.0 - 9.0 * s.emsq) * ZES;
            deep.sgh2 = 2.0 * s4 * z32;
            deep.sgh3 = 2.0 * s4 * (z33 - z31);
            deep.sgh4 = -18.0 * s4 * ZES;
            deep.sh2 = -2.0 * s2 * z22;
            deep.sh3 = -2.0 * s2 * (z23 - z21);

            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Cosine and sine of the satellite's node minus the Moon's node, by the angle
            // difference formulas. The Sun's pass could use the satellite's node directly, because
            // the ecliptic crosses the equator at the origin of the node angle.
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = c1l;
        } else {
            // Moon
            s.s1 = s1; s.s2 = s2; s.s3 = s3; s.s4 = s4; s.s5 = s5;
            s.z1 = z1; s.z3 = z3; s.z11 = z11; s.z13 = z13;
            s.z21 = z21; s.z23 = z23; s.z31 = z31; s.z33 = z33;
            deep.ee2 = 2.0 * s1 * s6;
            deep.e3 = 2.0 * s1 * s7;
            deep.xi2 = 2.0 * s2 * z12;
            deep.xi3 = 2.0 * s2 * (z13 - z11);
            deep.xl2 = -2.0 * s3 * z2;
            deep.xl3 = -2.0 * s3 * (z3 - z1);
            deep.xl4 = -2.0 * s3 * (-21.0 - 9.0 * s.emsq) * ZEL;
            deep.xgh2 = 2.0 * s4 * z32;
            deep.xgh3 = 2.0 * s4 * (z33 - z31);
            deep.xgh4 = -18.0 * s4 * ZEL;
            deep.xh2 = -2.0 * s2 * z22;
            deep.xh3 = -2.0 * s2 * (z23 - z21);
        }
    }
    // Mean anomalies of the two bodies at the chosen day; DeepSpacePeriodic moves them on from
    // here by ZNL t and ZNS t.
    deep.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, TWO_PI);
    deep.zmos = std::fmod(6.2565837 + 0.017201977 * day, TWO_PI);
}

// Sorts the orbit into a resonance class, turns the sums in s into secular rates, and for a
// resonant orbit prepares the coefficients and starting point of the integrator in
// DeepSpaceSecular. It expects s filled for the same model, and the model's secular rates, eccsq
// and gsto already set.
void DeepSpaceResonanceInit(const Sgp4Model& model, const LunarSolarSetup& s,
                            DeepSpaceTerms& deep) {
    const Sgp4Elements& el = model.elements;
    const double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
    const double root22 = 1.7891679e-6, root44 = 7.3636953e-9, root54 = 2.1765803e-9;
    const double root32 = 3.7393792e-7, root52 = 1.1428639e-7;
    // Mean motion in rad/min of an orbit at one Earth radius. With it, (nm / xke)^(2/3) below is
    // the Earth's radius over the semi-major axis.
    const double xke = 60.0 / std::sqrt(wgs72::RADIUS * wgs72::RADIUS * wgs72::RADIUS / wgs72::MU);
    const double nm = model.no;
    const double inclm = el.inclination;
    const double near_equatorial = 5.2359877e-2;  // 3 degrees

    deep.resonance = 0;
    // The limits are periods of 1200 and 1800 min, both excluded.
    if (nm < 0.0052359877 && nm > 0.0034906585) deep.resonance = 1;
    // Periods of about 680 to 761 min, limits included, but only for eccentric orbits: at 718 min
    // an eccentricity of 0.7 gives class 2, one of 0.01 leaves class 0.
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && el.eccentricity >= 0.5) deep.resonance = 2;

    // Secular rates from the Sun ...
    const double ses = s.ss1 * ZNS * s.ss5;
    const double sis = s.ss2 * ZNS * (s.sz11 + s.sz13);
    const double sls = -ZNS * s.ss3 * (s.sz1 + s.sz3 - 14.0 - 6.0 * s.emsq);
    const double sghs = s.ss4 * ZNS * (s.sz31 + s.sz33 - 6.0);
    double shs = -ZNS * s.ss2 * (s.sz21 + s.sz23);
    // Within 3 degrees of the equatorial plane, prograde or retrograde, the node term is dropped,
    // because the division by sinim would make it grow without bound. The separate test for zero
    // avoids 0 / 0.
    if (inclm < near_equatorial || inclm > M_PI - near_equatorial) shs = 0.0;
    if (s.sinim != 0.0) shs = shs / s.sinim;
    // The perigee is counted from the node, so the share of the node's motion along the orbit is
    // taken off. The Moon's part does the same below.
    const double sgs = sghs - s.cosim * shs;

    // ... and from the Moon.
    deep.dedt = ses + s.s1 * ZNL * s.s5;
    deep.didt = sis + s.s2 * ZNL * (s.z11 + s.z13);
    deep.dmdt = sls - ZNL * s.s3 * (s.z1 + s.z3 - 14.0 - 6.0 * s.emsq);
    const double sghl = s.s4 * ZNL * (s.z31 + s.z33 - 6.0);
    double shll = -ZNL * s.s2 * (s.z21 + s.z23);
    if (inclm < near_equatorial || inclm > M_PI - near_equatorial) shll = 0.0;
    deep.domdt = sgs + sghl;
    deep.dnodt = shs;
    if (s.sinim != 0.0) {
        deep.domdt = deep.domdt - s.cosim / s.sinim * shll;
        deep.dnodt = deep.dnodt + shll / s.sinim;
    }

    // Cleared before the early return, so that a model without resonance also holds defined
    // values. An atime of 0 tells DeepSpaceSecular to start from the epoch.
    deep.atime = 0.0;
    deep.xli = 0.0;
    deep.xni = 0.0;
    deep.xfact = 0.0;
    deep.xlamo = 0.0;
    deep.d2201 = deep.d2211 = deep.d3210 = deep.d3222 = deep.d4410 = 0.0;
    deep.d4422 = deep.d5220 = deep.d5232 = deep.d5421 = deep.d5433 = 0.0;
    deep.del1 = deep.del2 = deep.del3 = 0.0;
    if (deep.resonance == 0) return;

    const double theta = std::fmod(model.gsto, TWO_PI);
    const double aonv = std::pow(nm / xke, 2.0 / 3.0);
    const double cosim = s.cosim, sinim = s.sinim;
    if (deep.resonance == 2) {
        // Half-day orbits: the harmonic coefficients depend on the eccentricity
        // through fitted polynomials.
        const double cosisq = cosim * cosim;
        const double em = el.eccentricity;
        // The polynomials mix em with model.eccsq, so both must belong to the same eccentricity.
        const double emsq = model.eccsq;
        const double eoc = em * emsq;
        const double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // The fits are piecewise. An eccentricity of exactly 0.65 takes the first set, and above
        // that g520 alone changes its polynomial again beyond 0.715.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715)
                g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            else
                g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
        }
        // These three split at 0.7 instead of 0.65, so an eccentricity of 0.68 takes the upper
        // fits above and the lower ones here.
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }
        const double sini2 = sinim * sinim;
        // Functions of the inclination only. At inclination 0 f220 is 3 and all the others contain
        // a factor sinim and vanish, which leaves d2201 as the only active term.
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim *
                            (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                             0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 = 29.53125 * sinim *
                            (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 = 29.53125 * sinim *
                            (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 collects one more factor aonv per harmonic degree: squared for the d22 terms, then
        // cubed, to the fourth and to the fifth power. The statements therefore cannot be
        // reordered.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        deep.d2201 = temp * f220 * g201;
        deep.d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        deep.d3210 = temp * f321 * g310;
        deep.d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        deep.d4410 = temp * f441 * g410;
        deep.d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        deep.d5220 = temp * f522 * g520;
        deep.d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        deep.d5421 = temp * f542 * g521;
        deep.d5433 = temp * f543 * g533;
        // Resonance angle at the epoch: mean anomaly plus twice the node minus twice the Earth's
        // angle. The perigee is left out because the integrator adds it term by term.
        deep.xlamo = std::fmod(el.mean_anomaly + el.node + el.node - theta - theta, TWO_PI);
        // Rate of that angle without the mean motion itself, so that xni + xfact in the integrator
        // gives the full rate while xni varies.
        deep.xfact = model.mdot + deep.dmdt + 2.0 * (model.nodedot + deep.dnodt - EARTH_TURN) -
                     model.no;
    } else {
        // One-day (synchronous) orbits.
        const double emsq = s.emsq;
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // del1 first serves as the common factor of del2 and del3 and gets its own value last;
        // setting it earlier would spoil the other two.
        deep.del1 = 3.0 * nm * nm * aonv * aonv;
        deep.del2 = 2.0 * deep.del1 * f220 * g200 * q22;
        deep.del3 = 3.0 * deep.del1 * f330 * g300 * q33 * aonv;
        deep.del1 = deep.del1 * f311 * g310 * q31 * aonv;
        // Here the angle includes the perigee, and accordingly xfact includes the perigee's rates.
        deep.xlamo = std::fmod(el.mean_anomaly + el.node + el.perigee - theta, TWO_PI);
        deep.xfact = model.mdot + (model.argpdot + model.nodedot) - EARTH_TURN + deep.dmdt +
                     deep.domdt + deep.dnodt - model.no;
    }
    deep.xli = deep.xlamo;
    deep.xni = model.no;
}

// Adds the linear drifts to m and, for resonant orbits, replaces the mean anomaly and mean motion
// by integrated ones; otherwise m.nm keeps the caller's value. The integrator's position is stored
// in the model, so calls moving away from the epoch continue where the last one stopped, and
// concurrent calls on one model would disturb each other.
void DeepSpaceSecular(Sgp4Model& model, double t, MeanElements& m) {
    DeepSpaceTerms& d = model.deep;
    const double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
    const double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998;
    const double g52 = 1.0508330, g54 = 4.4108898;
    const double stepp = 720.0, stepn = -720.0, step2 = 259200.0;  // step and step^2/2

    const double theta = std::fmod(model.gsto + t * EARTH_TURN, TWO_PI);
    // These updates come before the resonance part, which subtracts the drifted node and perigee
    // from the resonance angle.
    m.em = m.em + d.dedt * t;
    m.inclm = m.inclm + d.didt * t;
    m.argpm = m.argpm + d.domdt * t;
    m.nodem = m.nodem + d.dnodt * t;
    m.mm = m.mm + d.dmdt * t;
    if (d.resonance == 0) return;

    // The resonance terms are integrated from the epoch in fixed steps of
    // 720 min (second-order Taylor steps); the integrator restarts at the
    // epoch when t lies on the other side of it or nearer to it than the
    // point reached last time.
    if (d.atime == 0.0 || t * d.atime <= 0.0 || std::fabs(t) < std::fabs(d.atime)) {
        // With atime at 1440 from an earlier call, t = 2000 continues from there, while t = 1000
        // or t = -100 starts again at the epoch.
        d.atime = 0.0;
        d.xni = model.no;
        d.xli = d.xlamo;
    }
    const double delt = t > 0.0 ? stepp : stepn;
    double xndt = 0.0, xldot = 0.0, xnddt = 0.0, ft = 0.0;
    // Each turn works out the derivatives at atime before testing the distance, so they also fit
    // the shorter last step. For t = 1700 the integrator moves to 720 and 1440 and leaves ft =
    // 260; for t = -1000 it moves to -720 and leaves -280.
    for (;;) {
        if (d.resonance != 2) {
            xndt = d.del1 * std::sin(d.xli - fasx2) + d.del2 * std::sin(2.0 * (d.xli - fasx4)) +
                   d.del3 * std::sin(3.0 * (d.xli - fasx6));
            xldot = d.xni + d.xfact;
            xnddt = d.del1 * std::cos(d.xli - fasx2) +
                    2.0 * d.del2 * std::cos(2.0 * (d.xli - fasx4)) +
                    3.0 * d.del3 * std::cos(3.0 * (d.xli - fasx6));
            // Chain rule: the sum above is the derivative with respect to the angle, and xldot is
            // the angle's rate.
            xnddt = xnddt * xldot;
        } else {
            // The perigee is taken at the integrator's time, not at t, because the derivatives
            // belong to atime.
            const double xomi = model.elements.perigee + model.argpdot * d.atime;
            const double x2omi = xomi + xomi;
            const double x2li = d.xli + d.xli;
            xndt = d.d2201 * std::sin(x2omi + d.xli - g22) + d.d2211 * std::sin(d.xli - g22) +
                   d.d3210 * std::sin(xomi + d.xli - g32) + d.d3222 * std::sin(-xomi + d.xli - g32) +
                   d.d4410 * std::sin(x2omi + x2li - g44) + d.d4422 * std::sin(x2li - g44) +
                   d.d5220 * std::sin(xomi + d.xli - g52) + d.d5232 * std::sin(-xomi + d.xli - g52) +
                   d.d5421 * std::sin(xomi + x2li - g54) + d.d5433 * std::sin(-xomi + x2li - g54);
            xldot = d.xni + d.xfact;
            // Terms whose argument holds twice the angle gain a factor 2 when differentiated; they
            // are gathered in the last bracket.
            xnddt = d.d2201 * std::cos(x2omi + d.xli - g22) + d.d2211 * std::cos(d.xli - g22) +
                    d.d3210 * std::cos(xomi + d.xli - g32) + d.d3222 * std::cos(-xomi + d.xli - g32) +
                    d.d5220 * std::cos(xomi + d.xli - g52) + d.d5232 * std::cos(-xomi + d.xli - g52) +
                    2.0 * (d.d4410 * std::cos(x2omi + x2li - g44) + d.d4422 * std::cos(x2li - g44) +
                           d.d5421 * std::cos(xomi + x2li - g54) +
                           d.d5433 * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        if (std::fabs(t - d.atime) < stepp) {
            // The remainder is covered by the expansion after the loop and not stored, so the
            // saved state stays on whole multiples of 720 min whatever times are asked for.
            ft = t - d.atime;
            break;
        }
        d.xli = d.xli + xldot * delt + xndt * step2;
        d.xni = d.xni + xndt * delt + xnddt * step2;
        d.atime = d.atime + delt;
    }
    const double nm = d.xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = d.xli + xldot * ft + xndt * ft * ft * 0.5;
    // Solves the definition of the resonance angle for the mean anomaly, with the node, perigee
    // and Earth's angle at t. Each class must undo exactly what its xlamo put in, hence no perigee
    // in the first case.
    if (d.resonance != 1)
        m.mm = xl - 2.0 * m.nodem + 2.0 * theta;
    else
        m.mm = xl - m.nodem - m.argpm + theta;
    const double dndt = nm - model.no;
    m.nm = model.no + dndt;
}

// Evaluates the periodic terms of both bodies at t and adds them to p. It changes nothing in the
// model, so unlike DeepSpaceSecular its result does not depend on earlier calls.
void DeepSpacePeriodic(const Sgp4Model& model, double t, PeriodicElements& p) {
    const DeepSpaceTerms& d = model.deep;
    auto body = [](double zm, double ecc) {
        // First-order approximation of the true anomaly, which is enough for the small
        // eccentricities of both orbits. At zf = 90 degrees f2 is 0.25, f3 is 0 and the sine is 1.
        const double zf = zm + 2.0 * ecc * std::sin(zm);
        const double sinzf = std::sin(zf);
        BodyTerms f{};
        f.e = 0.5 * sinzf * sinzf - 0.25;  // f2
        f.i = -0.5 * sinzf * std::cos(zf);  // f3
        f.l = sinzf;
        return f;
    };
    const BodyTerms sun = body(d.zmos + ZNS * t, ZES);
    const double ses = d.se2 * sun.e + d.se3 * sun.i;
    const double sis = d.si2 * sun.e + d.si3 * sun.i;
    const double sls = d.sl2 * sun.e + d.sl3 * sun.i + d.sl4 * sun.l;
    const double sghs = d.sgh2 * sun.e + d.sgh3 * sun.i + d.sgh4 * sun.l;
    const double shs = d.sh2 * sun.e + d.sh3 * sun.i;
    const BodyTerms moon = body(d.zmol + ZNL * t, ZEL);
    const double sel = d.ee2 * moon.e + d.e3 * moon.i;
    const double sil = d.xi2 * moon.e + d.xi3 * moon.i;
    const double sll = d.xl2 * moon.e + d.xl3 * moon.i + d.xl4 * moon.l;
    const double sghl = d.xgh2 * moon.e + d.xgh3 * moon.i + d.xgh4 * moon.l;
    const double shll = d.xh2 * moon.e + d.xh3 * moon.i;

    const double pe = ses + sel - d.peo;
    const double pinc = sis + sil - d.pinco;
    const double pl = sls + sll - d.plo;
    double pgh = sghs + sghl - d.pgho;
    double ph = shs + shll - d.pho;

    // The inclination goes first: the sine, the cosine and the choice of branch below all use the
    // corrected value.
    p.inclp = p.inclp + pinc;
    p.ep = p.ep + pe;
    const double sinip = std::sin(p.inclp);
    const double cosip = std::cos(p.inclp);
    // 0.2 rad is about 11.5 degrees. Above it sinip is large enough to divide by; ph must be
    // divided before the next line takes the node's share off the perigee.
    if (p.inclp >= 0.2) {
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        p.argpp = p.argpp + pgh;
        p.nodep = p.nodep + ph;
        p.mp = p.mp + pl;
    } else {
        // Near the equator the node is ill defined: apply the terms to the
        // components of the orbit normal instead.
        const double sinop = std::sin(p.nodep);
        const double cosop = std::cos(p.nodep);
        // Both components carry the factor sinip, so no division is needed and the method holds
        // down to inclination 0.
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        const double dalf = ph * cosop + pinc * cosip * sinop;
        const double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp = alfdp + dalf;
        betdp = betdp + dbet;
        // Whole turns have to go before the node is weighted with cosip, since a turn times cosip
        // is no longer a whole turn.
        p.nodep = std::fmod(p.nodep, TWO_PI);
        double xls = p.mp + p.argpp + cosip * p.nodep;
        // The last term is the change of cosip times the node caused by the change in inclination.
        const double dls = pl + pgh - pinc * p.nodep * sinip;
        xls = xls + dls;
        const double xnoh = p.nodep;
        p.nodep = std::atan2(alfdp, betdp);
        // atan2 answers within -pi to pi and may land a turn away from the old node. With an old
        // node of 6.2 and a result of -0.08 the gap exceeds pi, so a turn is added and the node
        // becomes 6.203; otherwise the perigee below would absorb the jump.
        if (std::fabs(xnoh - p.nodep) > M_PI) {
            if (p.nodep < xnoh)
                p.nodep = p.nodep + TWO_PI;
            else
                p.nodep = p.nodep - TWO_PI;
        }
        p.mp = p.mp + pl;
        // The perigee takes what remains of xls, so the mean anomaly and node must have their
        // final values by now.
        p.argpp = xls - p.mp - cosip * p.nodep;
    }
}
