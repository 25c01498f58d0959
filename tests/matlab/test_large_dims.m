function tests = test_large_dims
% Arrays with 2^31 rows or columns (and no elements) raise moduleName:tooLarge,
% with every argument unchanged. A function-based test, so that it can be
% filtered by an assumption (reported as skipped, not failed) where the host
% cannot make such an array or does not hand it to the plug-in: MATLAB may
% refuse an array of 2^31 rows or columns for a MEX file built with
% -compatibleArrayDims before the plug-in runs. A case passes only on the
% module's own moduleName:tooLarge; no error, or another of the module's
% errors, fails the test.
  tests = functiontests(localfunctions);
end

function testRowsOrColumnsOf2To31(testCase)
% Every case runs; those that never reached their module are named in the
% assumption that filters the test afterwards.
  cases = {'pyramidReduce', @() {zeros(0, 2^31)}; 'pyramidReduce', @() {zeros(2^31, 0)}; ...
           'packMapStack', @() {zeros(0, 2^31), [1 1]}; ...
           'localMaximaStats', @() {zeros(0, 2^31), 0}; ...
           'normalizeColumns', @() {zeros(0, 2^31)}; 'normalizeColumns', @() {zeros(2^31, 0)}; ...
           'spreadAccumulate', @() {zeros(2^31, 0), [0 1 0], 4}};
  unreached = {};
  for k = 1:size(cases, 1)
    name = cases{k, 1};
    why = checkTooLarge(name, cases{k, 2});
    if ~isempty(why)
      unreached{end + 1} = sprintf('case %d (%s): %s', k, name, why);
    end
  end
  testCase.assumeTrue(isempty(unreached), strjoin(unreached, '; '));
end

function why = checkTooLarge(name, makeArgs)
% '' when NAME raised NAME:tooLarge and left its arguments as they were; why
% the case did not reach the module when the host could not make the
% arguments or raised an error of its own (whose identifier does not start
% with NAME:). Any other outcome is an error.
  why = '';
  try
    args = makeArgs();
  catch err
    why = ['this host cannot make the arguments: ' err.message];
    return;
  end
  id = '';
  try
    feval(name, args{:});
  catch err
    id = err.identifier;
  end
  assert(~isempty(id), '%s raised no error; expected %s:tooLarge', name, name);
  if ~strncmp(id, [name ':'], numel(name) + 1)
    why = sprintf('the host raised "%s" before the plug-in ran', id);
    return;
  end
  assertErrorKeeps(name, args, [name ':tooLarge']);
end
