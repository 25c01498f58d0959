% The worked example's batch: a few pictures in this session and in two
% parallel workers give the same bits, and what goes wrong in a worker
% reaches the caller.
addpath(fullfile(fileparts(fileparts(mfilename('fullpath'))), 'example'));

r = worked_example_batch(4, 2, 'Keep', 'all');
assert(r.identical);
% The parallel results came from two other processes, so the comparison
% below is between sessions and cannot compare a run with itself.
assert(all(r.pids != r.parentPid) && numel(unique(r.pids)) == 2, ...
       'pictures ran in processes %s; expected two workers other than %d', ...
       mat2str(r.pids'), r.parentPid);
for k = 1:4
  s = r.serial{k};
  p = r.parallel{k};
  for level = 1:5
    assertBits(p.levels{level}, s.levels{level});
  end
  for name = {'packed', 'stats', 'transition', 'votes'}
    assertBits(p.(name{1}), s.(name{1}));
  end
end
% The results are the whole chain's on four different pictures.
assert(isequal(size(r.serial{1}.levels{5}), [30 40]) && numel(r.serial{1}.votes) == 1200);
assert(all(r.serial{1}.stats(:, 2) > 0), 'a level without bright maxima: %s', ...
       mat2str(r.serial{1}.stats(:, 2)'));
assert(! isequal(r.serial{1}.votes, r.serial{2}.votes));

% Pictures that come out otherwise in the workers than in this session: a
% different bit is reported, and so is a module's error in a worker, with
% the picture and the module's id.
parent = getpid();
inWorker = @(k) getpid() != parent;
cases = {
  @(k) magic(64) + inWorker(k) * eps(4096), 'worked_example_batch:differ', 'picture 1, stats'
  @(k) cast(magic(64), merge(inWorker(k), 'single', 'double')), ...
      'worked_example_batch:pictureFailed', 'pyramidReduce:notRealDouble'
};
for c = 1:rows(cases)
  [source, id, text] = cases{c, :};
  err = [];
  try
    evalc('worked_example_batch(3, 2, ''Picture'', source)');
  catch err
  end
  assert(! isempty(err), 'case %d raised no error, expected %s', c, id);
  assert(strcmp(err.identifier, id), 'case %d raised %s (%s), expected %s', c, ...
         err.identifier, err.message, id);
  assert(! isempty(strfind(err.message, text)), 'case %d: "%s" lacks "%s"', c, ...
         err.message, text);
end
disp('batch tests passed');
