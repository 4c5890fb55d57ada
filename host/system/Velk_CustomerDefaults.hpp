// The host's customer defaults that the module reads: site-wide settings an administrator sets once.
#pragma once

/// The simulation faceting tolerance in part length units: how finely bodies are faceted for the
/// simulation, and the finest step a linear cam probe takes. 0.1 unless set otherwise.
double CCD_ask_wqx_faceting_tolerance();

/// Sets the simulation faceting tolerance (tests and host settings).
/// @throws Velk::Error::Exception 671011 when tolerance is not positive and finite; nothing is changed.
void CCD_set_wqx_faceting_tolerance(double tolerance);
