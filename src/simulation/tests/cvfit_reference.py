#!/usr/bin/env python3
"""Reference values of CVFitTests.cpp, computed once with scipy (run by hand: /usr/bin/python3 with Debian's
python3-scipy) and pinned in the test.

DeviationsMatchTheSpreadOverNoiseDraws: the sample standard deviation s of 20 values drawn with the deviation
sigma follows s / sigma = sqrt(chi2(19) / 19); the band that holds 99 % of it is what the spread of the
fitted E0 and ln k0 over 20 noise draws may be against the standard errors the fit gives.
"""
import numpy as np
from scipy.stats import chi2

DRAWS = 20

low, high = np.sqrt(chi2.ppf([0.005, 0.995], DRAWS - 1) / (DRAWS - 1))
print(f"spread / standard error over {DRAWS} draws, 99 % band: {low:.4f} .. {high:.4f}")
# spread / standard error over 20 draws, 99 % band: 0.6002 .. 1.4250
