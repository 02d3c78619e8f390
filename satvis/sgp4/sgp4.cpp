// SGP4/SDP4 set-up and propagation. Sgp4Propagate is the dispatcher: the
// near-Earth secular terms (gravity and drag) always apply; deep-space
// orbits add the lunar-solar and resonance terms of deep_space.cpp before
// Kepler's equation is solved and the short-periodic terms are added.
#include "sgp4/sgp4.h"

#include <cmath>

#include "sgp4/deep_space.h"

namespace {

constexpr double TWO_PI = 2.0 * M_PI;
constexpr double X2O3 = 2.0 / 3.0;
// Turns a mean motion in radians per minute into a semi-major axis in Earth radii, a = (XKE /
// n)^(2/3). It is const rather than constexpr because std::sqrt is not a constant expression in
// standard C++.
const double XKE = 60.0 / std::sqrt(wgs72::RADIUS * wgs72::RADIUS * wgs72::RADIUS / wgs72::MU);
constexpr double J3OJ2 = wgs72::J3 / wgs72::J2;
constexpr double DEEP_SPACE_PERIOD = 225.0;  // minutes

// Greenwich mean sidereal angle (IAU 1982) at a UT1 Julian date.
double SiderealAngle1982(double jd_ut1) {
    // Julian centuries from the epoch J2000, negative for earlier dates.
    const double tut1 = (jd_ut1 - 2451545.0) / 36525.0;
    double seconds = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                     (876600.0 * 3600.0 + 8640184.812866) * tut1 + 67310.54841;
    // The polynomial gives seconds of time, and 240 of them make one degree: 21600 s is 90
    // degrees, or pi / 2.
    double angle = std::fmod(seconds * (M_PI / 180.0) / 240.0, TWO_PI);
    // fmod keeps the sign of its argument, so a negative angle needs one turn added to land in [0,
    // 2 pi).
    if (angle < 0.0) angle += TWO_PI;
    return angle;
}

// Recovers the original mean motion and semi-major axis from the published
// mean motion (which has the first-order J2 term folded in), and the
// quantities of the epoch that follow.
void RecoverMeanMotion(Sgp4Model& m) {
    const Sgp4Elements& el = m.elements;
    m.eccsq = el.eccentricity * el.eccentricity;
    m.omeosq = 1.0 - m.eccsq;
    m.rteosq = std::sqrt(m.omeosq);
    m.cosio = std::cos(el.inclination);
    m.cosio2 = m.cosio * m.cosio;

    // First guess of the axis from the published motion. The series below corrects it, and the
    // second del, taken at the corrected axis, divides the J2 part out of the motion. The
    // correction follows the sign of 3 cos^2 i - 1: an equatorial orbit gets a smaller no than
    // published, a polar one a larger, and at cos^2 i = 1/3 the two are equal.
    const double ak = std::pow(XKE / el.mean_motion, X2O3);
    const double d1 = 0.75 * wgs72::J2 * (3.0 * m.cosio2 - 1.0) / (m.rteosq * m.omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    m.no = el.mean_motion / (1.0 + del);

    m.ao = std::pow(XKE / m.no, X2O3);
    m.sinio = std::sin(el.inclination);
    const double po = m.ao * m.omeosq;
    m.con42 = 1.0 - 5.0 * m.cosio2;
    // Equals 3 cos^2 i - 1; for an equatorial orbit con42 is -4 and con41 is 4 - 1 - 1 = 2.
    m.con41 = -m.con42 - m.cosio2 - m.cosio2;
    m.ainv = 1.0 / m.ao;
    m.posq = po * po;
    // Perigee distance from the Earth's centre in Earth radii, from which Sgp4Init chooses the
    // drag model.
    m.rp = m.ao * (1.0 - el.eccentricity);
    // The added constant makes epoch_days a Julian date, so day 1.0 is 0h on 1 January 1950.
    m.gsto = SiderealAngle1982(el.epoch_days + 2433281.5);
}

}  // namespace

// Returns string literals, so the caller frees nothing. With no default label, compilers can warn
// about an enumerator left out here; a value outside the enumeration falls through to the last
// return.
const char* Sgp4ErrorText(Sgp4Error error) {
    switch (error) {
        case Sgp4Error::None: return "no error";
        case Sgp4Error::MeanEccentricity: return "mean eccentricity out of range";
        case Sgp4Error::MeanMotion: return "mean motion not above zero";
        case Sgp4Error::PerturbedEccentricity: return "perturbed eccentricity out of range";
        case Sgp4Error::SemiLatusRectum: return "semi-latus rectum below zero";
        case Sgp4Error::Decayed: return "satellite has decayed";
        case Sgp4Error::Implausible:
            return "position and speed inconsistent with the set's mean motion";
    }
    return "unknown propagator error";
}

Sgp4Error Sgp4Init(const Sgp4Elements& elements, Sgp4Model& m) {
    m = Sgp4Model{};
    m.elements = elements;
    const Sgp4Elements& el = m.elements;
    const double R = wgs72::RADIUS;

    RecoverMeanMotion(m);

    // Density function parameters: s and (q0 - s)^4, adjusted for low perigees.
    const double ss = 78.0 / R + 1.0;
    const double qzms2t = std::pow((120.0 - 78.0) / R, 4.0);

    // A perigee below 220 km drops the higher drag terms, whose coefficients then stay zero.
    m.simple_drag = m.rp < (220.0 / R + 1.0);
    double sfour = ss;
    double qzms24 = qzms2t;
    const double perigee_km = (m.rp - 1.0) * R;
    // sfour is a height in km inside this block and becomes a distance from the Earth's centre in
    // radii in its last line, so qzms24 must be computed before that. A perigee at 130 km gives s
    // = 52 km and q0 - s = 68 km. The pieces join without a jump: 156 km gives 78 and 98 km gives
    // 20.
    if (perigee_km < 156.0) {
        sfour = perigee_km - 78.0;
        if (perigee_km < 98.0) sfour = 20.0;
        qzms24 = std::pow((120.0 - sfour) / R, 4.0);
        sfour = sfour / R + 1.0;
    }
    const double pinvsq = 1.0 / m.posq;
    const double tsi = 1.0 / (m.ao - sfour);
    m.eta = m.ao * el.eccentricity * tsi;
    const double etasq = m.eta * m.eta;
    const double eeta = el.eccentricity * m.eta;
    // eta passes 1 once the perigee sinks below sfour; the absolute value keeps the power 3.5
    // below from getting a negative base.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * m.no *
                       (m.ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * wgs72::J2 * tsi / psisq * m.con41 *
                            (8.0 + 3.0 * etasq * (8.0 + etasq)));
    // With a zero bstar this and the drag coefficients built on it vanish, leaving tempa at 1 and
    // the orbit without decay.
    m.cc1 = el.bstar * cc2;
    double cc3 = 0.0;
    // cc3 divides by the eccentricity, so it stays zero for nearly circular orbits; xmcof further
    // down has the same guard because eeta goes to zero too.
    if (el.eccentricity > 1.0e-4)
        cc3 = -2.0 * coef * tsi * J3OJ2 * m.no * m.sinio / el.eccentricity;
    m.x1mth2 = 1.0 - m.cosio2;
    m.cc4 = 2.0 * m.no * coef1 * m.ao * m.omeosq *
            (m.eta * (2.0 + 0.5 * etasq) + el.eccentricity * (0.5 + 2.0 * etasq) -
             wgs72::J2 * tsi / (m.ao * psisq) *
                 (-3.0 * m.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                  0.75 * m.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) *
                      std::cos(2.0 * el.perigee)));
    m.cc5 = 2.0 * coef1 * m.ao * m.omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

    // Secular rates of mean anomaly, perigee and node from J2 and J4.
    const double cosio4 = m.cosio2 * m.cosio2;
    // temp1 carries the first-order J2 rate, temp2 the second-order one and temp3 that of J4.
    const double temp1 = 1.5 * wgs72::J2 * pinvsq * m.no;
    const double temp2 = 0.5 * temp1 * wgs72::J2 * pinvsq;
    const double temp3 = -0.46875 * wgs72::J4 * pinvsq * pinvsq * m.no;
    m.mdot = m.no + 0.5 * temp1 * m.rteosq * m.con41 +
             0.0625 * temp2 * m.rteosq * (13.0 - 78.0 * m.cosio2 + 137.0 * cosio4);
    m.argpdot = -0.5 * temp1 * m.con42 + 0.0625 * temp2 * (7.0 - 114.0 * m.cosio2 + 395.0 * cosio4) +
                temp3 * (3.0 - 36.0 * m.cosio2 + 49.0 * cosio4);
    // Kept apart from the full node rate because nodecf, the drag term in t squared, uses this
    // first-order part alone.
    const double xhdot1 = -temp1 * m.cosio;
    m.nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * m.cosio2) + 2.0 * temp3 * (3.0 - 7.0 * m.cosio2)) *
                             m.cosio;
    m.omgcof = el.bstar * cc3 * std::cos(el.perigee);
    m.xmcof = 0.0;
    if (el.eccentricity > 1.0e-4) m.xmcof = -X2O3 * coef * el.bstar / eeta;
    m.nodecf = 3.5 * m.omeosq * xhdot1 * m.cc1;
    m.t2cof = 1.5 * m.cc1;
    // Long-period J3 terms; the divisor is kept off zero for retrograde equatorial orbits.
    const double one_plus_cos = std::fabs(m.cosio + 1.0) > 1.5e-12 ? 1.0 + m.cosio : 1.5e-12;
    m.xlcof = -0.25 * J3OJ2 * m.sinio * (3.0 + 5.0 * m.cosio) / one_plus_cos;
    m.aycof = -0.5 * J3OJ2 * m.sinio;
    // delmo and sinmao hold the epoch values that Sgp4Propagate subtracts, so its periodic drag
    // corrections are zero at t = 0.
    m.delmo = std::pow(1.0 + m.eta * std::cos(el.mean_anomaly), 3.0);
    m.sinmao = std::sin(el.mean_anomaly);
    m.x7thm1 = 7.0 * m.cosio2 - 1.0;

    // The period is in minutes and comes from the recovered motion no, not the published one; the
    // limit of 225 corresponds to 6.4 revolutions a day.
    m.deep_space = TWO_PI / m.no >= DEEP_SPACE_PERIOD;
    if (m.deep_space) {
        // Must be set before the test below, so that deep-space orbits skip the higher drag terms
        // both here and in Sgp4Propagate.
        m.simple_drag = true;
        LunarSolarSetup setup{};
        // Fills setup, which DeepSpaceResonanceInit reads, so the two calls cannot change places.
        LunarSolarCoefficients(m, 0.0, m.deep, setup);
        DeepSpaceResonanceInit(m, setup, m.deep);
    }

    if (!m.simple_drag) {
        const double cc1sq = m.cc1 * m.cc1;
        m.d2 = 4.0 * m.ao * tsi * cc1sq;
        const double temp = m.d2 * tsi * m.cc1 / 3.0;
        m.d3 = (17.0 * m.ao + sfour) * temp;
        m.d4 = 0.5 * temp * m.ao * tsi * (221.0 * m.ao + 31.0 * sfour) * m.cc1;
        m.t3cof = m.d2 + 2.0 * cc1sq;
        m.t4cof = 0.25 * (3.0 * m.d3 + m.cc1 * (12.0 * m.d2 + 10.0 * cc1sq));
        m.t5cof = 0.2 * (3.0 * m.d4 + 12.0 * m.cc1 * m.d3 + 6.0 * m.d2 * m.d2 +
                         15.0 * cc1sq * (2.0 * m.d2 + cc1sq));
    }

    Sgp4State state{};
    // A trial run at the epoch reports elements that already fail there; the result is also kept
    // in the model.
    m.init_error = Sgp4Propagate(m, 0.0, state);
    return m.init_error;
}

// t is in minutes from the epoch and may be negative; the state is in km and km/s. Every error but
// Decayed returns before the state is written, so the caller's old values remain. The model is not
// const because DeepSpaceSecular takes a writable one, so do not assume that one deep-space model
// can serve several threads at once.
Sgp4Error Sgp4Propagate(Sgp4Model& m, double t, Sgp4State& state) {
    const Sgp4Elements& el = m.elements;
    // Converts Earth radii times XKE per minute to km/s, about 7.9, the circular speed at one
    // Earth radius.
    const double vkmpersec = wgs72::RADIUS * XKE / 60.0;

    // Secular gravity and drag.
    const double xmdf = el.mean_anomaly + m.mdot * t;
    const double argpdf = el.perigee + m.argpdot * t;
    const double nodedf = el.node + m.nodedot * t;
    MeanElements mean{};
    mean.argpm = argpdf;
    mean.mm = xmdf;
    const double t2 = t * t;
    mean.nodem = nodedf + m.nodecf * t2;
    // tempa scales the square root of the axis, tempe is taken off the eccentricity and templ,
    // times no, is added to the mean anomaly.
    double tempa = 1.0 - m.cc1 * t;
    double tempe = el.bstar * m.cc4 * t;
    double templ = m.t2cof * t2;
    if (!m.simple_drag) {
        const double delomg = m.omgcof * t;
        const double delm = m.xmcof * (std::pow(1.0 + m.eta * std::cos(xmdf), 3.0) - m.delmo);
        const double temp = delomg + delm;
        // The same amount goes onto the anomaly and off the perigee, so their sum is unchanged.
        // tempe below needs the corrected anomaly.
        mean.mm = xmdf + temp;
        mean.argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - m.d2 * t2 - m.d3 * t3 - m.d4 * t4;
        tempe = tempe + el.bstar * m.cc5 * (std::sin(mean.mm) - m.sinmao);
        templ = templ + m.t3cof * t3 + t4 * (m.t4cof + t * m.t5cof);
    }
    mean.nm = m.no;
    mean.em = el.eccentricity;
    mean.inclm = el.inclination;
    // All six mean elements must be set by now, as this call updates them in place.
    if (m.deep_space) DeepSpaceSecular(m, t, mean);

    // Tested before the fractional power below, which has no real value for a negative motion.
    if (mean.nm <= 0.0) return Sgp4Error::MeanMotion;
    // Near the Earth the mean motion stays no, and ao was found from it by
    // this very expression.
    const double am = (m.deep_space ? std::pow(XKE / mean.nm, X2O3) : m.ao) * tempa * tempa;
    // Recomputed from the axis after drag, so that motion and axis still agree.
    const double nm = XKE / std::pow(am, 1.5);
    double em = mean.em - tempe;
    // A slightly negative eccentricity is tolerated and raised to the floor: -0.0005 becomes
    // 1.0e-6, while -0.002 is an error.
    if (em >= 1.0 || em < -0.001) return Sgp4Error::MeanEccentricity;
    if (em < 1.0e-6) em = 1.0e-6;
    double mm = mean.mm + m.no * templ;
    double xlm = mm + mean.argpm + mean.nodem;
    double nodem = std::fmod(mean.nodem, TWO_PI);
    double argpm = std::fmod(mean.argpm, TWO_PI);
    xlm = std::fmod(xlm, TWO_PI);
    mm = std::fmod(xlm - argpm - nodem, TWO_PI);

    // Long-periodic lunar-solar terms.
    PeriodicElements p{em, mean.inclm, nodem, argpm, mm};
    double sinip = std::sin(mean.inclm);
    double cosip = std::cos(mean.inclm);
    double aycof = m.aycof, xlcof = m.xlcof;
    double con41 = m.con41, x1mth2 = m.x1mth2, x7thm1 = m.x7thm1;
    if (m.deep_space) {
        DeepSpacePeriodic(m, t, p);
        // A negative inclination is the same plane with the node half a turn on. Taking pi off the
        // perigee leaves the sum of node and perigee, and so xl, unchanged.
        if (p.inclp < 0.0) {
            p.inclp = -p.inclp;
            p.nodep = p.nodep + M_PI;
            p.argpp = p.argpp - M_PI;
        }
        if (p.ep < 0.0 || p.ep > 1.0) return Sgp4Error::PerturbedEccentricity;
        sinip = std::sin(p.inclp);
        cosip = std::cos(p.inclp);
        // The J3 coefficients from Sgp4Init belong to the epoch inclination, so they are rebuilt
        // for the perturbed one.
        aycof = -0.5 * J3OJ2 * sinip;
        const double one_plus_cos = std::fabs(cosip + 1.0) > 1.5e-12 ? 1.0 + cosip : 1.5e-12;
        xlcof = -0.25 * J3OJ2 * sinip * (3.0 + 5.0 * cosip) / one_plus_cos;
    }

    // Long-period J3 terms.
    const double axnl = p.ep * std::cos(p.argpp);
    double temp = 1.0 / (am * (1.0 - p.ep * p.ep));
    const double aynl = p.ep * std::sin(p.argpp) + temp * aycof;
    const double xl = p.mp + p.argpp + p.nodep + temp * xlcof * axnl;

    // Kepler's equation in the equinoctial form, Newton steps limited to 0.95 rad.
    const double u = std::fmod(xl - p.nodep, TWO_PI);
    double eo1 = u;
    // Any value above the tolerance would do; it lets the loop start.
    double tem5 = 9999.9;
    double sineo1 = 0.0, coseo1 = 0.0;
    // The unknown eo1 is eccentric anomaly plus perigee argument. For u = 1, axnl = 0.1 and aynl =
    // 0 the first step is 0.0841 / 0.946, about 0.089. Ten passes end the loop without an error
    // even if the step is still large. The sine and cosine kept are those from before the last
    // step.
    for (int pass = 1; std::fabs(tem5) >= 1.0e-12 && pass <= 10; ++pass) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period terms.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // Negative when el2 exceeds 1, so this guards the square roots of both pl and 1 - el2 below.
    if (pl < 0.0) return Sgp4Error::SemiLatusRectum;

    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    // atan2 picks the right quadrant; the double-angle terms below use the uncorrected sinu and
    // cosu, not the su changed later.
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * wgs72::J2 * temp;
    const double temp2 = temp1 * temp;

    // Near-Earth orbits keep the epoch inclination and the values from Sgp4Init; here the
    // inclination has been perturbed.
    if (m.deep_space) {
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = p.nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = p.inclp + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / XKE;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / XKE;

    // Orientation vectors.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    // u points from the Earth's centre to the satellite and v is perpendicular to it in the orbit
    // plane, along the motion. With node, inclination and su all zero, u is (1, 0, 0) and v is (0,
    // 1, 0). The velocity is mvt along u plus rvdot along v.
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;

    state.position[0] = mrt * ux * wgs72::RADIUS;
    state.position[1] = mrt * uy * wgs72::RADIUS;
    state.position[2] = mrt * uz * wgs72::RADIUS;
    state.velocity[0] = (mvt * ux + rvdot * vx) * vkmpersec;
    state.velocity[1] = (mvt * uy + rvdot * vy) * vkmpersec;
    state.velocity[2] = (mvt * uz + rvdot * vz) * vkmpersec;

    // The radius is below one Earth radius. The state is already filled, so a caller gets the
    // position along with this error.
    if (mrt < 1.0) return Sgp4Error::Decayed;
    return Sgp4Error::None;
}
