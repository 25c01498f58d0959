function cases = pairwiseWeightsLogCases(name)
%PAIRWISEWEIGHTSLOGCASES  The MATLAB suite's arguments of pairwiseWeights mode 3.
%   CASES = PAIRWISEWEIGHTSLOGCASES returns a struct array with the fields
%   name, v, W and R (the array written in place, or R0 of the value form)
%   of every mode-3 call of tests/matlab: test_results.m runs each one,
%   test_value_forms.m takes its arguments from the case 'value forms'. The
%   positive quotients are powers of two, 0 and Inf, whose logarithms every C
%   library gives with the same bits, and the negative quotients (finite,
%   infinite and subnormal) give NaN. scripts/test_platforms.sh runs the
%   same cases through the Windows plug-ins under wine against
%   refPairwiseWeights, NaN signs included (write_log_mode_cases.m).
%   CASES = PAIRWISEWEIGHTSLOGCASES(NAME) returns the case named NAME.
  tiny = 5e-324;                       % the smallest subnormal double
  wave = @(m, n) sin((1:m)' * 0.7 + (1:n) * 1.3) + 0.25 * cos((1:m)' * (1:n));
  Wu = wave(9, 9);
  Wu(5, 2) = 0;
  W = sin((1:7)' * (1:7));
  W(2, 2) = -0;
  Wn = wave(8, 8);
  Wn(3, 6) = -Inf;
  Wn(7, 2) = NaN;
  cases = struct( ...
      'name', {'powers of two', 'value forms', 'negative quotients'}, ...
      'v', {[1; 2; 4; 0.5; 0; -0; -1; Inf; NaN], ...
            [2; -3; 0.5; -0; Inf; NaN; tiny], ...
            [2; -4; -Inf; -0.5; 8; Inf; -tiny; 0.25]}, ...
      'W', {Wu, W, Wn}, ...
      'R', {zeros(9), -reshape(1:53, 1, 53), -ones(8)});   % 'value forms': a tail of 4
  if nargin > 0
    cases = cases(strcmp({cases.name}, name));
    if isempty(cases)
      error('pairwiseWeightsLogCases:unknownCase', 'no mode-3 case is named ''%s''.', name);
    end
  end
end
